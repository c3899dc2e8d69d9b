/*
 * Writes and reads the capture journal, one JSON line per record. The header, page and
 * finished-search builders each produce one line, and keepRecord appends it, or writes the header
 * and every record kept so far in front of it when the file is not on disk. readJournal reads the
 * lines in order. It takes the first as the header and sends each later line to readRecord by its
 * "record" value. Validation throws DamagedRecord, which readJournal turns into a CaptureFileError
 * naming the line. A torn last line is dropped, and wholeBytes marks where resume() carries on
 * appending.
 */
#include "CaptureJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// The path is shown with the platform's separators, for every read failure message.
QString cannotRead(const QString& path, const QString& reason)
{
    return u"Cannot read %1: %2"_s.arg(QDir::toNativeSeparators(path), reason);
}

// The header has no "record" key: it is recognised only by being the first line, and these values
// tell the later records apart.
constexpr QLatin1StringView RecordKey("record");
constexpr QLatin1StringView PageRecord("page");
constexpr QLatin1StringView FinishedRecord("search-finished");

// Every record builder ends here, so each record carries its own newline, and the reader relies on
// that newline to tell a whole record from a torn one.
QByteArray recordBytes(const QJsonObject& record)
{
    // Compact JSON escapes every line break inside a value, so a record is exactly one line.
    return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}

// Written as the first line of every journal; "started" uses the same ISO format with milliseconds
// that readHeader parses it back with.
QByteArray headerRecord(const JournalContents& contents)
{
    return recordBytes({{u"format"_s, CaptureJournal::FormatName.toString()},
                        {u"version"_s, CaptureJournal::FormatVersion},
                        {u"output"_s, contents.output},
                        {u"started"_s, contents.started.toString(Qt::ISODateWithMs)}});
}

// Each listing as the list of its twelve values in column order.
QJsonArray listingsArray(const ListingRecords& records)
{
    QJsonArray listings;
    // readListings refuses any listing whose array length differs from ListingFieldCount, so
    // values() must give the values in column order.
    for (const ListingRecord& record : records)
        listings.append(QJsonArray::fromStringList(record.values()));
    return listings;
}

// The addresses are written fully encoded; readRecord rebuilds them through QUrl's string
// constructor.
QByteArray pageRecord(const JournalPage& page)
{
    return recordBytes({{RecordKey, PageRecord},
                        {u"search"_s, page.search},
                        {u"number"_s, page.number},
                        {u"address"_s, page.address.toString(QUrl::FullyEncoded)},
                        {u"next"_s, page.next.toString(QUrl::FullyEncoded)},
                        {u"listings"_s, listingsArray(page.records)}});
}

// A finished record carries only the search it ends.
QByteArray finishedRecord(const QString& search)
{
    return recordBytes({{RecordKey, FinishedRecord}, {u"search"_s, search}});
}

// What a record before the last fails on; the reader names it with the line it is on.
class DamagedRecord final {
public:
    // Thrown only from code that runs inside readJournal's try block, where it is caught and given
    // the path and line number.
    explicit DamagedRecord(QString reason) : m_reason(std::move(reason)) {}
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// A missing key reads as an undefined value, which is not a string, so absence and a wrong type
// give the same message.
QString requireString(const QJsonObject& record, QLatin1StringView key)
{
    const QJsonValue value = record.value(key);
    if (!value.isString())
        throw DamagedRecord(u"\"%1\" is missing or not a text"_s.arg(key));
    return value.toString();
}

int requireInteger(const QJsonObject& record, QLatin1StringView key)
{
    const QJsonValue value = record.value(key);
    // JSON numbers are doubles: 3 passes, 2.5 fails the floor test and 3e9 fails the int range. A
    // non-number reads as 0 here, but the isDouble test refuses it anyway.
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        throw DamagedRecord(u"\"%1\" is missing or not a whole number"_s.arg(key));
    return static_cast<int>(number);
}

void readHeader(const QJsonObject& header, const QString& path, JournalContents& contents)
{
    // A missing or non-text "format" reads as empty and fails here. This CaptureFileError is not
    // caught as a DamagedRecord, so its message names no line.
    if (header.value(u"format"_s).toString() != CaptureJournal::FormatName)
        throw CaptureFileError(u"%1 is not a capture journal"_s.arg(QDir::toNativeSeparators(path)));
    const int version = requireInteger(header, "version"_L1);
    // Only a version above FormatVersion is refused; any lower or equal version is read with this
    // code.
    if (version > CaptureJournal::FormatVersion)
        throw CaptureFileError(
            u"%1 was written by a later version of the program (capture journal version %2)"_s
                .arg(QDir::toNativeSeparators(path))
                .arg(version));
    contents.output = requireString(header, "output"_L1);
    // A text that is not an ISO date gives an invalid QDateTime, reported as damage.
    contents.started = QDateTime::fromString(requireString(header, "started"_L1), Qt::ISODateWithMs);
    if (!contents.started.isValid())
        throw DamagedRecord(u"\"started\" is not a date and time"_s);
}

ListingRecords readListings(const QJsonObject& record)
{
    const QJsonValue listings = record.value("listings"_L1);
    if (!listings.isArray())
        throw DamagedRecord(u"\"listings\" is missing or not a list"_s);
    ListingRecords records;
    for (const QJsonValue& listing : listings.toArray()) {
        // A value that is not an array converts to an empty one; the isArray test refuses it
        // either way.
        const QJsonArray values = listing.toArray();
        if (!listing.isArray() || values.size() != ListingFieldCount)
            throw DamagedRecord(u"a listing is not a list of %1 values"_s.arg(ListingFieldCount));
        QStringList texts;
        for (const QJsonValue& value : values) {
            if (!value.isString())
                throw DamagedRecord(u"a listing holds something other than text"_s);
            texts.append(value.toString());
        }
        // The record is built from exactly ListingFieldCount texts, in the order they were
        // written.
        records.append(ListingRecord::fromValues(texts));
    }
    return records;
}

void readRecord(const QJsonObject& record, JournalContents& contents)
{
    // A record of any other kind is damage, so a journal stops at the first kind this code cannot
    // read.
    const QString kind = requireString(record, RecordKey);
    if (kind == PageRecord) {
        JournalPage page;
        page.search = requireString(record, "search"_L1);
        page.number = requireInteger(record, "number"_L1);
        page.address = QUrl(requireString(record, "address"_L1));
        page.next = QUrl(requireString(record, "next"_L1));
        page.records = readListings(record);
        contents.pages.append(std::move(page));
    } else if (kind == FinishedRecord) {
        const QString search = requireString(record, "search"_L1);
        // A repeated finished record leaves one entry, as finishSearch does in memory.
        if (!contents.finishedSearches.contains(search))
            contents.finishedSearches.append(search);
    } else {
        throw DamagedRecord(u"\"%1\" is not a kind of record this program knows"_s.arg(kind));
    }
}

struct ReadBack {
    JournalContents contents;
    // The bytes up to the end of the last whole record: what a resumed journal keeps.
    qint64 wholeBytes = 0;
};

// Returns nullopt only when no file exists at path. Otherwise it returns the contents of every
// whole record or throws CaptureFileError.
std::optional<ReadBack> readJournal(const QString& path)
{
    QFile file(path);
    // Existence is tested before opening, so a missing file gives nullopt rather than an open
    // failure.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw CaptureFileError(cannotRead(path, file.errorString()));

    ReadBack kept;
    int lineNumber = 0;
    while (!file.atEnd()) {
        // readLine keeps the trailing newline, which the torn test below depends on.
        const QByteArray line = file.readLine();
        if (file.error() != QFileDevice::NoError)
            throw CaptureFileError(cannotRead(path, file.errorString()));
        ++lineNumber;
        // Every record is written with its line break in one write and synced before the next, so
        // only the last one can be cut short (or, after a power cut, end in garbage).
        QJsonParseError parsing{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &parsing);
        // Example: a last line `{"record":"pa` has no newline, and `{"recor}` followed by a
        // newline does not parse; either one is torn.
        const bool torn = !line.endsWith('\n') || parsing.error != QJsonParseError::NoError;
        // A torn line is forgiven only when it is the last and not the header. The break comes
        // before wholeBytes moves: with a 120-byte header, a 300-byte page and a torn 40-byte
        // tail, wholeBytes stays at 420. A torn line in the middle reaches the DamagedRecord
        // below.
        if (torn && lineNumber > 1 && file.atEnd())
            break;
        try {
            if (lineNumber == 1 && (torn || !document.isObject()))
                throw CaptureFileError(u"%1 is not a capture journal"_s.arg(QDir::toNativeSeparators(path)));
            if (torn)
                throw DamagedRecord(parsing.error != QJsonParseError::NoError ? parsing.errorString()
                                                                              : u"the record is cut short"_s);
            if (!document.isObject())
                throw DamagedRecord(u"the record is not a JSON object"_s);
            if (lineNumber == 1)
                readHeader(document.object(), path, kept.contents);
            else
                readRecord(document.object(), kept.contents);
        } catch (const DamagedRecord& damage) {
            throw CaptureFileError(u"%1 is damaged at line %2: %3"_s.arg(QDir::toNativeSeparators(path))
                                       .arg(lineNumber)
                                       .arg(damage.reason()));
        }
        // The position just after this line's newline, which is the end of the last whole record
        // so far.
        kept.wholeBytes = file.pos();
    }
    // An empty file has no header, so it is not a journal.
    if (lineNumber == 0)
        throw CaptureFileError(u"%1 is not a capture journal"_s.arg(QDir::toNativeSeparators(path)));
    return kept;
}

} // namespace

ListingRecords JournalContents::records() const
{
    // Counts first so the list is allocated once, then appends page after page.
    ListingRecords all;
    qsizetype count = 0;
    for (const JournalPage& page : pages)
        count += page.records.size();
    all.reserve(count);
    for (const JournalPage& page : pages)
        all.append(page.records);
    return all;
}

QStringList JournalContents::lines() const
{
    QStringList all;
    // Each record goes through ResultLineText, in the same order as records().
    for (const ListingRecord& record : records())
        all.append(ResultLineText(record));
    return all;
}

const JournalPage* JournalContents::lastPageOf(const QString& search) const
{
    // Searching from the end finds the latest page kept for the search. The pointer points into
    // pages, so appending may invalidate it.
    for (auto page = pages.crbegin(); page != pages.crend(); ++page) {
        if (page->search == search)
            return &*page;
    }
    return nullptr;
}

bool JournalContents::isFinished(const QString& search) const
{
    return finishedSearches.contains(search);
}

// Only the path and the in-memory contents are set up; the file is first written by keepRecord.
CaptureJournal::CaptureJournal(QString path, QString output) : m_file(std::move(path))
{
    m_contents.output = std::move(output);
    m_contents.started = QDateTime::currentDateTimeUtc();
}

CaptureJournal::CaptureJournal(DurableFile file, JournalContents contents)
    : m_file(std::move(file)), m_contents(std::move(contents))
{}

CaptureJournal CaptureJournal::resume(const QString& path)
{
    // A missing file is an error here, unlike in read().
    std::optional<ReadBack> kept = readJournal(path);
    if (!kept)
        throw CaptureFileError(u"There is no capture journal at %1"_s.arg(QDir::toNativeSeparators(path)));
    // Appending resumes after wholeBytes, so a torn tail is left behind, and the contents are
    // those of the whole records.
    return CaptureJournal(DurableFile::continueAfter(path, kept->wholeBytes), std::move(kept->contents));
}

std::optional<JournalContents> CaptureJournal::read(const QString& path)
{
    std::optional<ReadBack> kept = readJournal(path);
    if (!kept)
        return std::nullopt;
    return std::move(kept->contents);
}

// Every write goes through here and happens before m_contents changes. If append throws, keepPage
// and finishSearch leave the contents as they were.
void CaptureJournal::keepRecord(const QByteArray& record)
{
    if (m_file.exists()) {
        m_file.append(record);
        return;
    }
    // Not on disk yet (or removed since): the file is written whole, with everything kept before.
    QByteArray whole = headerRecord(m_contents);
    // The rebuilt file groups all pages before all finished records. This order does not affect
    // reading: readRecord keeps pages and finished searches in separate lists.
    for (const JournalPage& page : std::as_const(m_contents.pages))
        whole += pageRecord(page);
    for (const QString& search : std::as_const(m_contents.finishedSearches))
        whole += finishedRecord(search);
    whole += record;
    // Header, earlier records and the new record go out in one append call.
    m_file.append(whole);
}

void CaptureJournal::keepPage(const JournalPage& page)
{
    // m_contents is updated after the write, so the rebuild in keepRecord does not already include
    // this page.
    keepRecord(pageRecord(page));
    m_contents.pages.append(page);
}

void CaptureJournal::finishSearch(const QString& search)
{
    keepRecord(finishedRecord(search));
    // The in-memory list keeps one entry per search, though each call appends a record to the
    // file.
    if (!m_contents.finishedSearches.contains(search))
        m_contents.finishedSearches.append(search);
}

void CaptureJournal::remove()
{
    // After this, exists() turns false and the next keepRecord writes the whole journal again.
    m_file.remove();
}

} // namespace hvx
