#pragma once

// One business listing as the parser reads it: twelve named fields, kept typed from the page to the
// saved file. Text is made from a record only to show or save it: the quoted line of the memo
// (ResultLineText), the grid's cells, a CSV line or a workbook row.
//
//     hvx::ListingRecord record;
//     record.set(hvx::ListingField::Name, u"Harris Teeter");
//     record.value(hvx::ListingField::Name);   // "Harris Teeter"
//     hvx::ResultLineText(record);              // "\"Harris Teeter\",\"\",\"\",..."
//
// The fields live in one string with an end offset per field: a million records in the window cost
// one allocation each, about what the line text alone would cost.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

namespace hvx {

// The columns, in the order of every line, grid and file.
enum class ListingField : quint8 {
    Name,
    Phone,
    Street,
    Zip,
    City,
    State,
    WebSite,
    ListingPage,
    Email,
    Longitude,
    Latitude,
    Categories,
};

inline constexpr int ListingFieldCount = 12;

// "Name", "Phone", "Street", "ZIP", "City", "State", "Web site", "Listing page", "E-mail",
// "Longitude", "Latitude", "Categories".
QString ListingFieldName(ListingField field);
QStringList ListingFieldNames();

class ListingRecord final {
public:
    ListingRecord() = default;
    // The first twelve values in column order; missing ones stay empty, further ones are ignored.
    static ListingRecord fromValues(const QStringList& values);

    QStringView value(ListingField field) const;
    QStringView value(int column) const { return value(ListingField(column)); }
    void set(ListingField field, QStringView value);
    // The twelve values in column order.
    QStringList values() const;
    // No field holds anything.
    bool isEmpty() const { return m_text.isEmpty(); }

    friend bool operator==(const ListingRecord& a, const ListingRecord& b)
    {
        return a.m_ends == b.m_ends && a.m_text == b.m_text;
    }


private:
    qsizetype begin(int column) const { return column == 0 ? 0 : m_ends[size_t(column - 1)]; }

    QString m_text;
    std::array<quint32, ListingFieldCount> m_ends{};
};

using ListingRecords = QList<ListingRecord>;

// The result line of a record: the twelve values each in double quotes, joined by commas, a double
// quote inside a value doubled, as CSV requires:
//     "Harris Teeter","(202) 589-0351","1201 1st St NE"," 20002","Washington","DC",...
QString ResultLineText(const ListingRecord& record);

// Appends the result line to `out`, its characters written straight into room made for them at once
// (a million lines are saved in well under a second this way). `needsApostrophe`, when given, picks
// the values that get a leading apostrophe inside their quotes (CSV files guard formulas so).
void AppendResultLine(QString& out, const ListingRecord& record, bool (*needsApostrophe)(QStringView) = nullptr);

} // namespace hvx
