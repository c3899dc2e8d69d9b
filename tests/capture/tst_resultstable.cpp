// The results table and its grid: appending, de-duplication with sorting, and the grid's cells read
// from the lines as CSV.

#include <capture/GridModel.h>
#include <capture/ResultsTable.h>

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <support/CsvFields.h>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString EmptyLine = u"\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""_s;

QString lineOf(const QString& name, const QString& phone = u"(555) 010-0000"_s)
{
    return u"\""_s + name + u"\",\""_s + phone +
           u"\",\"1 Main St\",\"\u00A090001\",\"Los Angeles\",\"CA\",\"\",\"\",\"\",\"\",\"\",\"Hotels\""_s;
}

// The de-duplication as it was written before its work was shared out between threads: one collator,
// a sort key per line, a stable sort of the places by key, the first of equal keys kept. The table's
// result must stay exactly this, whatever the number of threads.
template <typename Key, typename Compare>
QStringList serialDeduplication(const QStringList& lines, const std::vector<Key>& keys, Compare compare)
{
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), qsizetype{0});
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return compare(keys[size_t(a)], keys[size_t(b)]) < 0;
    });
    QStringList kept;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || compare(keys[size_t(order[i])], keys[size_t(order[i - 1])]) != 0)
            kept.append(lines.at(order[i]));
    }
    return kept;
}

// Each character case-folded on its own ("ß" stays "ß"), the way the C locale compares lines.
QString foldedLetterByLetter(const QString& line)
{
    QString folded;
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t c = line.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(line.at(i), line.at(i + 1));
            ++i;
        }
        const char32_t caseFolded = QChar::isSurrogate(c) ? c : QChar::toCaseFolded(c);
        folded += QStringView(QChar::fromUcs4(caseFolded));
    }
    return folded;
}

QStringList serialDeduplication(const QStringList& lines)
{
    if (QLocale().language() == QLocale::C) {
        // The C locale's collator keeps case: lines are compared case-folded, code unit by code unit.
        std::vector<QString> keys;
        for (const QString& line : lines)
            keys.push_back(foldedLetterByLetter(line));
        return serialDeduplication(lines, keys, [](const QString& a, const QString& b) { return a.compare(b); });
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(lines.size()));
    for (const QString& line : lines)
        keys.push_back(collator.sortKey(line));
    return serialDeduplication(lines, keys,
                               [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b); });
}

// Distinct lines that sort among each other by number, to spread a few chosen lines over a list long
// enough to be shared out between threads.
QStringList fillerLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(lineOf(u"Filler %1"_s.arg(i, 6, 10, QChar(u'0'))));
    return lines;
}

} // namespace

class ResultsTableTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void appendIsOneInsertionPerPage();
    void revisionFollowsEveryChange();
    void removeDuplicatesAndSort_data();
    void removeDuplicatesAndSort();
    void removeDuplicatesResetsOnce();
    void removeDuplicatesOfManyLines_data();
    void removeDuplicatesOfManyLines();
    void removeDuplicatesAsTheSerialAlgorithm_data();
    void removeDuplicatesAsTheSerialAlgorithm();
    void removeDuplicatesOfRandomTrickyNames_data();
    void removeDuplicatesOfRandomTrickyNames();
    void removeDuplicatesInTheCLocaleIgnoresCase();
    void removeDuplicatesFollowsTheLocale_data();
    void removeDuplicatesFollowsTheLocale();
    void splitCsvLine_data();
    void splitCsvLine();
    void gridCellsFromLines();
    void gridFillDiscardsEdits();
    void gridClear();
};

void ResultsTableTest::initTestCase()
{
    // The comparison follows the default locale; fix it so the expected orders hold on any machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ResultsTableTest::appendIsOneInsertionPerPage()
{
    hvx::ResultsTable table;
    QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
    QSignalSpy appended(&table, &hvx::ResultsTable::linesAppended);

    table.appendRecords(hvx::test::RecordsOf({lineOf(u"B"_s), lineOf(u"A"_s), lineOf(u"C"_s)}));
    table.appendRecords(hvx::test::RecordsOf({}));
    table.appendRecords(hvx::test::RecordsOf({lineOf(u"D"_s)}));

    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted.at(1).at(1).toInt(), 3);
    QCOMPARE(appended.size(), 3);
    QCOMPARE(appended.at(1).at(0).value<qsizetype>(), 0);
    QCOMPARE(table.lines(), (QStringList{lineOf(u"B"_s), lineOf(u"A"_s), lineOf(u"C"_s), lineOf(u"D"_s)}));
    QCOMPARE(table.rowCount(), 4);
    QCOMPARE(table.data(table.index(1)).toString(), lineOf(u"A"_s));
    QCOMPARE(table.countCaption(), u"Results (4 lines)"_s);

    table.clear();
    QCOMPARE(table.lineCount(), 0);
    QCOMPARE(table.countCaption(), u"Results (0 lines)"_s);
}

// The grid refills only when the records changed since it was filled: every change moves the
// revision, and a page without records does not.
void ResultsTableTest::revisionFollowsEveryChange()
{
    hvx::ResultsTable table;
    QList<quint64> seen{table.revision()};
    table.appendRecords(hvx::test::RecordsOf({lineOf(u"b"_s), lineOf(u"B"_s)}));
    seen.append(table.revision());
    table.appendRecords({});
    QCOMPARE(table.revision(), seen.last());
    table.removeDuplicatesAndSort();
    seen.append(table.revision());
    table.clear();
    seen.append(table.revision());
    for (qsizetype i = 1; i < seen.size(); ++i)
        QVERIFY2(!seen.mid(0, i).contains(seen.at(i)), "each change gives a revision not seen before");
}

void ResultsTableTest::removeDuplicatesAndSort_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("empty") << QStringList{} << QStringList{};
    QTest::newRow("sorted without duplicates")
        << QStringList{lineOf(u"Ramada Inn"_s), lineOf(u"Best Western"_s), lineOf(u"Motel 6"_s)}
        << QStringList{lineOf(u"Best Western"_s), lineOf(u"Motel 6"_s), lineOf(u"Ramada Inn"_s)};
    QTest::newRow("case only: the first in capture order stays")
        << QStringList{lineOf(u"ramada"_s, u"1"_s), lineOf(u"RAMADA"_s, u"1"_s), lineOf(u"Acme"_s),
                       lineOf(u"Ramada"_s, u"1"_s)}
        << QStringList{lineOf(u"Acme"_s), lineOf(u"ramada"_s, u"1"_s)};
    QTest::newRow("exact duplicates") << QStringList{lineOf(u"Zed"_s), lineOf(u"Abe"_s), lineOf(u"Zed"_s)}
                                      << QStringList{lineOf(u"Abe"_s), lineOf(u"Zed"_s)};
    QTest::newRow("pages without listings fold to one")
        << QStringList{EmptyLine, lineOf(u"Hilton"_s), EmptyLine, EmptyLine}
        << QStringList{EmptyLine, lineOf(u"Hilton"_s)};
    QTest::newRow("same name, other phone: both stay")
        << QStringList{lineOf(u"Hilton"_s, u"2"_s), lineOf(u"Hilton"_s, u"1"_s)}
        << QStringList{lineOf(u"Hilton"_s, u"1"_s), lineOf(u"Hilton"_s, u"2"_s)};
    // Code-unit order would put "école" after "Zebra"; accents still tell lines apart.
    QTest::newRow("locale order, accents kept")
        << QStringList{lineOf(u"Zebra"_s), lineOf(u"\u00E9cole"_s), lineOf(u"Ecole"_s), lineOf(u"apple"_s)}
        << QStringList{lineOf(u"apple"_s), lineOf(u"Ecole"_s), lineOf(u"\u00E9cole"_s), lineOf(u"Zebra"_s)};
    QTest::newRow("doubled quotes in a name")
        << QStringList{lineOf(u"Joe\"\"s"_s), lineOf(u"JOE\"\"S"_s)} << QStringList{lineOf(u"Joe\"\"s"_s)};
}

void ResultsTableTest::removeDuplicatesAndSort()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);

    hvx::ResultsTable table;
    table.appendRecords(hvx::test::RecordsOf(lines));
    table.removeDuplicatesAndSort();
    QCOMPARE(table.lines(), expected);
    QCOMPARE(table.countCaption(), u"Results (%1 lines)"_s.arg(expected.size()));
}

void ResultsTableTest::removeDuplicatesResetsOnce()
{
    hvx::ResultsTable table;
    table.appendRecords(hvx::test::RecordsOf({lineOf(u"b"_s), lineOf(u"a"_s), lineOf(u"B"_s)}));
    QSignalSpy reset(&table, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&table, &QAbstractItemModel::rowsRemoved);
    table.removeDuplicatesAndSort();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(table.rowCount(), 2);
}

void ResultsTableTest::removeDuplicatesOfManyLines_data()
{
    QTest::addColumn<QString>("nameFormat");
    QTest::addColumn<int>("names");

    QTest::newRow("names differ near their start") << u"Business %1"_s << 45000;
    QTest::newRow("names differ beyond the start of their keys") << u"The Grand Hotel of the Valley %1"_s << 45000;
    // Two names longer than the parts of keys that order most lines, on 22,500 listings each: the
    // lines sort by their streets, the listings of one name fall into the shares of both workers, and
    // there are enough of them to be shared out again.
    QTest::newRow("names alike far beyond their start")
        << u"The Grand Hotel and Conference Center of the Valley, the Mountains and the Lakes, Branch %1"_s << 2;
}

void ResultsTableTest::removeDuplicatesOfManyLines()
{
    QFETCH(QString, nameFormat);
    QFETCH(int, names);

    // Enough lines for the work to be shared out; the expected list comes from plain comparisons.
    QStringList lines;
    for (int i = 0; i < 60000; ++i) {
        const int n = (i * 7919) % 45000;
        const QString name = nameFormat.arg(n % names);
        lines.append(lineOf(i % 3 == 0 ? name.toUpper() : name, u"%1 Main St"_s.arg(n)));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList expected = lines;
    std::stable_sort(expected.begin(), expected.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    expected.erase(
        std::unique(expected.begin(), expected.end(),
                    [&collator](const QString& a, const QString& b) { return collator.compare(a, b) == 0; }),
        expected.end());
    QCOMPARE(expected.size(), 45000);

    hvx::ResultsTable table;
    table.appendRecords(hvx::test::RecordsOf(lines));
    table.removeDuplicatesAndSort();
    QCOMPARE(table.lines(), expected);
}

void ResultsTableTest::removeDuplicatesAsTheSerialAlgorithm_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("lines");

    const QList<std::pair<const char*, QStringList>> cases{
        {"accents and case",
         {lineOf(u"\u00C9cole"_s), lineOf(u"ecole"_s), lineOf(u"\u00E9cole"_s), lineOf(u"ECOLE"_s),
          lineOf(u"\u00E9COLE"_s), lineOf(u"Ecol\u00E9"_s), lineOf(u"\u00C8cole"_s)}},
        // A precomposed letter and the same letter with a combining accent are one letter to the reader.
        {"composed and combining accents",
         {lineOf(u"Cafe\u0301"_s), lineOf(u"Caf\u00E9"_s), lineOf(u"CAF\u00C9"_s), lineOf(u"Cafe"_s),
          lineOf(u"A\u030A"_s), lineOf(u"\u00C5"_s), lineOf(u"\u212B"_s), lineOf(u"a\u0323\u0302"_s),
          lineOf(u"\u1EAD"_s), lineOf(u"a\u0302\u0323"_s)}},
        {"sharp s, ligatures, dotless i, full-width letters",
         {lineOf(u"Stra\u00DFe"_s), lineOf(u"STRASSE"_s), lineOf(u"Strasse"_s), lineOf(u"\uFB01sh"_s),
          lineOf(u"Fish"_s), lineOf(u"I\u0307stanbul"_s), lineOf(u"\u0131stanbul"_s), lineOf(u"Istanbul"_s),
          lineOf(u"\u0130stanbul"_s), lineOf(u"istanbul"_s), lineOf(u"\uFF21cme"_s), lineOf(u"acme"_s),
          lineOf(u"\u00C6gir"_s), lineOf(u"aegir"_s), lineOf(u"\u0152uvre"_s), lineOf(u"oeuvre"_s)}},
        // Letters that some languages sort after z (Swedish, Danish) or as two letters (German "ä" as
        // "ae" in phone books only), and Danish "aa", which is "å" in either case but "aA".
        {"letters after z, double letters",
         {lineOf(u"\u00C5kesson"_s), lineOf(u"Akesson"_s), lineOf(u"Zorro"_s), lineOf(u"\u00C4rlig"_s),
          lineOf(u"Aerlig"_s), lineOf(u"\u00D6land"_s), lineOf(u"Oland"_s), lineOf(u"\u00F8st"_s),
          lineOf(u"Aarhus"_s), lineOf(u"AARHUS"_s), lineOf(u"aArhus"_s), lineOf(u"\u00E5rhus"_s),
          lineOf(u"Ch\u00E1vez"_s), lineOf(u"Cz"_s), lineOf(u"Llama"_s), lineOf(u"Lz"_s)}},
        {"digits, punctuation and spaces",
         {lineOf(u"Motel 10"_s), lineOf(u"Motel 9"_s), lineOf(u"Motel-9"_s), lineOf(u"Motel  9"_s),
          lineOf(u" Motel 9"_s), lineOf(u"Motel 9."_s), lineOf(u"Joe\"\"s"_s), lineOf(u"Joes"_s),
          lineOf(u"\u0661\u0662 Motel"_s), lineOf(u"12 Motel"_s), lineOf(u"\uFF11\uFF12 Motel"_s)}},
        {"other scripts, symbols and odd code points",
         {lineOf(u"\u0E40\u0E01\u0E21"_s), lineOf(u"\u0E01\u0E21"_s), lineOf(u"\uD55C\uAE00"_s),
          lineOf(u"\u1112\u1161\u11AB\u1100\u1173\u11AF"_s), lineOf(u"\u6771\u4EAC"_s),
          lineOf(u"\u041C\u043E\u0441\u043A\u0432\u0430"_s), lineOf(u"\u043C\u043E\u0441\u043A\u0432\u0430"_s),
          lineOf(u"\U0001F600 Cafe"_s), lineOf(u"\u20AC 5"_s), lineOf(QString(QChar(0xD800)) + u"x"_s),
          lineOf(u"\uFFFD"_s + u"x"_s), lineOf(u"\uFFFF"_s), lineOf(u"a\u00ADb"_s), lineOf(u"ab"_s)}},
        {"empty lines and empty fields",
         {EmptyLine, QString(), lineOf(QString()), EmptyLine, lineOf(QString(), QString()), u"\"\",\"\",\"\""_s}},
        {"equal keys: the first in capture order stays",
         {lineOf(u"hILTON"_s), lineOf(u"Hilton"_s), lineOf(u"HILTON"_s), lineOf(u"hilton"_s), lineOf(u"Hilton"_s)}},
        // Lines alike far beyond the start of their keys: only a comparison of the whole lines orders
        // them, by a letter, an accent or letter case near their end.
        {"long and short lines with a common start",
         {lineOf(u"A"_s.repeated(300)), lineOf(u"a"_s.repeated(300)), lineOf(u"A"_s.repeated(299)),
          lineOf(u"A"_s.repeated(300) + u"b"_s), lineOf(u"Grand Hotel of the Long Name"_s, u"cafe"_s),
          lineOf(u"Grand Hotel of the Long Name"_s, u"caf\u00E9"_s),
          lineOf(u"GRAND HOTEL OF THE LONG NAME"_s, u"CAFE"_s),
          lineOf(u"Grand Hotel of the Long Name"_s, u"cafd"_s)}},
    };
    // The user's language and one each whose rules differ: Swedish letters after z, Danish "aa",
    // Turkish dotted and dotless i, German, Spanish "ch" and "ll" only in its traditional order (not
    // the default one, so its lines must sort as in English), and Thai and Japanese.
    for (const char* locale : {"en_US", "sv_SE", "da_DK", "tr_TR", "de_DE", "es_ES", "th_TH", "ja_JP", "C"}) {
        for (const auto& [name, lines] : cases)
            QTest::newRow(QByteArray(QByteArray(locale) + ": " + name).constData())
                << QString::fromLatin1(locale) << lines;
    }
}

// Each row alone, and spread over enough other lines for the work to be shared out between threads:
// its lines at the start, in the middle (where one share ends and the next begins) and at the end, in
// other letter cases each time, so that equal lines fall into different shares.
void ResultsTableTest::removeDuplicatesAsTheSerialAlgorithm()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, lines);

    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });

    // The table's lines after de-duplication, and the serial algorithm's.
    const auto deduplicated = [](const QStringList& input) {
        // Lines as the table holds them: a record gives back its line with all twelve fields.
        QStringList full;
        for (const QString& line : input)
            full.append(hvx::test::FullLine(line));
        hvx::ResultsTable table;
        table.appendRecords(hvx::test::RecordsOf(full));
        table.removeDuplicatesAndSort();
        return std::pair{table.lines(), serialDeduplication(full)};
    };
    const auto [alone, aloneExpected] = deduplicated(lines);
    QCOMPARE(alone, aloneExpected);

    QStringList upper;
    QStringList lower;
    for (const QString& line : lines) {
        upper.append(line.toUpper());
        lower.append(line.toLower());
    }
    const QStringList filler = fillerLines(20000);
    const QStringList spread =
        lines + filler.mid(0, 10000) + upper + lines + filler.mid(10000) + lower + lines;
    const auto [shared, sharedExpected] = deduplicated(spread);
    QCOMPARE(shared, sharedExpected);
}

void ResultsTableTest::removeDuplicatesOfRandomTrickyNames_data()
{
    QTest::addColumn<QString>("locale");
    for (const char* locale : {"en_US", "sv_SE", "da_DK", "tr_TR", "de_DE", "C"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

// Names drawn from a few letters whose case, accents, composition and pairing the languages treat
// differently, short enough to repeat often in other forms and long enough to tie over the start of
// their keys: as many lines as make the work shared out, always the same ones.
void ResultsTableTest::removeDuplicatesOfRandomTrickyNames()
{
    QFETCH(QString, locale);

    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
    const QStringList pieces{u"a"_s,      u"A"_s,      u"aa"_s, u"\u00E5"_s, u"\u00C5"_s, u"a\u030A"_s,
                             u"e"_s,      u"\u00E9"_s, u"E\u0301"_s, u"\u00DF"_s, u"ss"_s, u"S"_s,
                             u"\u0131"_s, u"I"_s,      u"i"_s,  u"\u0130"_s, u"\u00E4"_s, u"ae"_s,
                             u" "_s,      u"-"_s,      u"1"_s,  u"\uFB01"_s, u"z"_s,      u"Z"_s};
    QRandomGenerator random(20261213);
    QStringList lines;
    for (int i = 0; i < 24000; ++i) {
        QString name;
        const int length = random.bounded(i % 4 == 0 ? 30 : 6);
        for (int k = 0; k < length; ++k)
            name += pieces.at(random.bounded(int(pieces.size())));
        lines.append(hvx::test::FullLine(lineOf(name)));
    }
    hvx::ResultsTable table;
    table.appendRecords(hvx::test::RecordsOf(lines));
    table.removeDuplicatesAndSort();
    const QStringList expected = serialDeduplication(lines);
    QVERIFY2(expected.size() < lines.size() * 9 / 10, "the names repeat in other forms");
    QCOMPARE(table.lines(), expected);
}

// The C locale has no collation rules, and its collator would keep case: "Pizza" and "PIZZA" would stay
// two lines. The lines are compared case-folded instead, small lists and lists shared out alike. The
// folding is letter for letter, so "ß" stays apart from "SS", as the C locale has no rule for it.
void ResultsTableTest::removeDuplicatesInTheCLocaleIgnoresCase()
{
    QLocale::setDefault(QLocale::c());
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
    const QStringList tricky{lineOf(u"pizza"_s), lineOf(u"PIZZA"_s), lineOf(u"Pizza"_s), lineOf(u"apple"_s),
                             lineOf(u"Banana"_s), lineOf(u"STRASSE"_s), lineOf(u"Stra\u00DFe"_s), QString(),
                             lineOf(u"Abc"_s), lineOf(u"ABCD"_s), lineOf(u"\u00C9TOILE"_s),
                             lineOf(u"\u00E9toile"_s), lineOf(u"\U00010400x"_s), lineOf(u"\U00010428X"_s)};
    const QStringList expected{QString(), lineOf(u"Abc"_s), lineOf(u"ABCD"_s), lineOf(u"apple"_s),
                               lineOf(u"Banana"_s), lineOf(u"pizza"_s), lineOf(u"STRASSE"_s),
                               lineOf(u"Stra\u00DFe"_s), lineOf(u"\u00C9TOILE"_s), lineOf(u"\U00010400x"_s)};
    for (const int padding : {0, 40000}) {
        QStringList lines = tricky;
        // Many other lines, so that equal lines fall into the shares of different workers; they sort
        // after the ASCII names and before the others.
        QStringList fillers;
        for (int i = 0; i < padding; ++i)
            fillers.append(lineOf(u"zz filler %1"_s.arg(QString::number(i).rightJustified(6, u'0'))));
        lines += fillers;
        const QStringList wanted = expected.mid(0, 8) + fillers + expected.mid(8);
        lines.append(lineOf(u"PIZZA"_s)); // after every other: still not the one kept
        hvx::ResultsTable table;
        table.appendRecords(hvx::test::RecordsOf(lines));
        table.removeDuplicatesAndSort();
        QCOMPARE(table.lines(), hvx::test::LinesOf(hvx::test::RecordsOf(wanted)));
    }
}

// The rules of the user's language decide which lines are equal and in what order they come; the
// same lines give other results in other languages.
void ResultsTableTest::removeDuplicatesFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");

    const QStringList swedish{u"Zorro"_s, u"\u00C5kesson"_s, u"Akesson"_s, u"\u00E5kesson"_s};
    QTest::newRow("en_US: \u00E5 is a with a ring")
        << u"en_US"_s << swedish << QStringList{u"Akesson"_s, u"\u00C5kesson"_s, u"Zorro"_s};
    QTest::newRow("sv_SE: \u00E5 comes after z")
        << u"sv_SE"_s << swedish << QStringList{u"Akesson"_s, u"Zorro"_s, u"\u00C5kesson"_s};
    const QStringList danish{u"Aarhus"_s, u"Zorro"_s, u"Abe"_s, u"AARHUS"_s};
    QTest::newRow("en_US: aa is two letters")
        << u"en_US"_s << danish << QStringList{u"Aarhus"_s, u"Abe"_s, u"Zorro"_s};
    QTest::newRow("da_DK: aa is \u00E5, after z")
        << u"da_DK"_s << danish << QStringList{u"Abe"_s, u"Zorro"_s, u"Aarhus"_s};
    // Turkish pairs I with dotless \u0131 and \u0130 with i; elsewhere I is the capital of i.
    const QStringList turkish{u"Isik"_s, u"\u0131s\u0131k"_s, u"isik"_s, u"\u0130sik"_s};
    QTest::newRow("en_US: I is the capital of i")
        << u"en_US"_s << turkish << QStringList{u"Isik"_s, u"\u0130sik"_s, u"\u0131s\u0131k"_s};
    QTest::newRow("tr_TR: I is the capital of \u0131")
        << u"tr_TR"_s << turkish << QStringList{u"\u0131s\u0131k"_s, u"Isik"_s, u"isik"_s};
}

void ResultsTableTest::removeDuplicatesFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);

    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
    QStringList lines;
    for (const QString& name : names)
        lines.append(lineOf(name));
    QStringList wanted;
    for (const QString& name : expected)
        wanted.append(lineOf(name));
    hvx::ResultsTable table;
    table.appendRecords(hvx::test::RecordsOf(lines));
    table.removeDuplicatesAndSort();
    QCOMPARE(table.lines(), hvx::test::LinesOf(hvx::test::RecordsOf(wanted)));
}

void ResultsTableTest::splitCsvLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("plain") << u"\"a\",\"b\",\"c\""_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("comma inside a value")
        << u"\"Main St, Suite 4\",\"CA\""_s << QStringList{u"Main St, Suite 4"_s, u"CA"_s};
    QTest::newRow("doubled quotes undone")
        << u"\"Joe's \"\"Pizza\"\"\",\"x\""_s << QStringList{u"Joe's \"Pizza\""_s, u"x"_s};
    QTest::newRow("quote, comma, quote inside a value")
        << u"\"a\"\",\"\"b\",\"c\""_s << QStringList{u"a\",\"b"_s, u"c"_s};
    QTest::newRow("empty fields") << u"\"\",\"\",\"\""_s << QStringList{QString(), QString(), QString()};
    QTest::newRow("empty line") << QString() << QStringList{QString()};
    QTest::newRow("unquoted") << u"a,b"_s << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("no-break space kept") << u"\"\u00A090001\""_s << QStringList{u"\u00A090001"_s};
}

void ResultsTableTest::splitCsvLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(hvx::test::CsvFields(line), fields);
}

void ResultsTableTest::gridCellsFromLines()
{
    hvx::GridModel grid;
    grid.fill(hvx::test::RecordsOf({lineOf(u"Joe's \"\"Pizza\"\", Inc"_s), u"\"short\",\"row\""_s}));

    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.columnCount(), 12);
    QCOMPARE(grid.data(grid.index(0, 0)).toString(), u"Joe's \"Pizza\", Inc"_s);
    QCOMPARE(grid.data(grid.index(0, 3)).toString(), u"\u00A090001"_s);
    QCOMPARE(grid.data(grid.index(0, 11)).toString(), u"Hotels"_s);
    QCOMPARE(grid.data(grid.index(1, 1)).toString(), u"row"_s);
    QCOMPARE(grid.data(grid.index(1, 2)).toString(), QString());
    QVERIFY(grid.flags(grid.index(1, 5)) & Qt::ItemIsEditable);

    QStringList headers;
    for (int column = 0; column < grid.columnCount(); ++column)
        headers.append(grid.headerData(column, Qt::Horizontal).toString());
    QCOMPARE(headers,
             (QStringList{u"Name"_s, u"Phone"_s, u"Street"_s, u"ZIP"_s, u"City"_s, u"State"_s, u"Web site"_s,
                          u"Listing page"_s, u"E-mail"_s, u"Longitude"_s, u"Latitude"_s, u"Categories"_s}));
}

void ResultsTableTest::gridFillDiscardsEdits()
{
    const hvx::ListingRecords lines = hvx::test::RecordsOf({lineOf(u"Alpha"_s), lineOf(u"Beta"_s)});
    hvx::GridModel grid;
    grid.fill(lines);
    QVERIFY(grid.setData(grid.index(0, 0), u"Alpha"_s));
    QCOMPARE(grid.editCount(), 0); // the same text again is no edit
    QVERIFY(grid.setData(grid.index(1, 0), u"=1+1"_s));
    QVERIFY(grid.setData(grid.index(0, 11), u"Motels"_s));
    QCOMPARE(grid.data(grid.index(1, 0)).toString(), u"=1+1"_s);
    QCOMPARE(grid.rowCells(0).at(11), u"Motels"_s);
    QCOMPARE(grid.rowCells(0).at(0), u"Alpha"_s);
    QCOMPARE(hvx::ResultLineText(lines.at(1)), lineOf(u"Beta"_s));
    QCOMPARE(grid.editCount(), 2);

    grid.fill(lines);
    QCOMPARE(grid.editCount(), 0);
    QCOMPARE(grid.data(grid.index(1, 0)).toString(), u"Beta"_s);
    QCOMPARE(grid.data(grid.index(0, 11)).toString(), u"Hotels"_s);
}

void ResultsTableTest::gridClear()
{
    hvx::GridModel grid;
    grid.fill(hvx::test::RecordsOf({lineOf(u"Alpha"_s)}));
    grid.clear();
    QCOMPARE(grid.rowCount(), 0);
}

QTEST_GUILESS_MAIN(ResultsTableTest)
#include "tst_resultstable.moc"
