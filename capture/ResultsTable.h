#pragma once

// The results of every capture since the window opened: one listing record per listing, in the order
// they were captured. The memo shows each record as its result line, made when a row is drawn; the
// grid and the saved files are made from the records too. Appending a page's records is one
// insertion, so a view redraws once per page however many lines there are.

#include <extract/ListingRecord.h>

#include <QAbstractListModel>
#include <QStringList>

namespace hvx {

class ResultsTable final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultsTable)

public:
    explicit ResultsTable(QObject* parent = nullptr);
    ~ResultsTable() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    qsizetype lineCount() const;
    const ListingRecord& record(qsizetype index) const;
    const ListingRecords& records() const { return m_records; }
    // The result line of a record (ResultLineText), and of all of them.
    QString line(qsizetype index) const;
    QStringList lines() const;
    // Changes with every append, clear and de-duplication: a view filled from the records can tell
    // whether they changed since.
    quint64 revision() const { return m_revision; }

    // Appends the records of one page at the end, in one insertion, then emits linesAppended (also
    // for a page that gave none, since the count caption is written after every page).
    void appendRecords(const ListingRecords& records);
    void clear();
    // Removes every record whose line equals an earlier one's (the default locale's comparison,
    // ignoring case) and sorts the rest by line in ascending order; of equal lines the first in
    // capture order stays.
    void removeDuplicatesAndSort();

    // "Results (N lines)".
    QString countCaption() const;

signals:
    void linesAppended(qsizetype count);
    // Every line is gone (clear()).
    void cleared();

private:
    ListingRecords m_records;
    quint64 m_revision = 0;
};

} // namespace hvx
