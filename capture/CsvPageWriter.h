#pragma once

// The CSV output of a capture without a window, written page by page as the run goes, so that every
// finished page's lines are on disk before the next page is asked for. The file is laid out as
// SaveRecordsAsCsv lays it out: each CSV line followed by CR LF, UTF-8 without a byte-order mark,
// the column names first when asked for.
//
//     if (const QString reason = hvx::CsvPageWriter::checkWritable(output); !reason.isEmpty())
//         ...;                                      // "Cannot write results.csv: " + reason
//     hvx::CsvPageWriter csv(output, {.columnNames = true});
//     csv.appendRecords(pageRecords);               // on disk when it returns
//
// A resumed run rebuilds the file from its journal first, so each page is in it exactly once:
//
//     csv.rewrite(journal.contents().records());

#include <capture/CaptureJournal.h>
#include <capture/Export.h>

#include <QString>
#include <QStringList>

namespace hvx {

class CsvPageWriter final {
public:
    // Why `path` cannot be written, as a short text for the user ("the folder /x/y does not exist",
    // or the system's own error text); empty when it can. Neither changes a file already at `path`
    // nor leaves anything behind, so it can be asked before the first page is loaded.
    static QString checkWritable(const QString& path);

    // Nothing touches the disk until the first appendRecords() or rewrite().
    explicit CsvPageWriter(QString path, CsvOptions options = {});

    // Adds the records of one page. The first call of a run writes them (after the column names, when
    // asked for) to a new file beside the path and renames it over the path, so a file left there by
    // an earlier run is replaced only now; later calls append. Returns once the lines are on disk;
    // throws CaptureFileError otherwise, and the file keeps what it held before.
    void appendRecords(const ListingRecords& records);

    // Replaces the file in one step with exactly these records (and the column names, when asked
    // for); later appendRecords() follow them. Throws CaptureFileError; the file is then unchanged.
    void rewrite(const ListingRecords& records);

    QString path() const { return m_file.path(); }
    // Whether this run has written the file.
    bool exists() const { return m_file.exists(); }

private:
    bool write(QIODevice& file, const ListingRecords& records, bool startsFile) const;

    DurableFile m_file;
    CsvOptions m_options;
};

} // namespace hvx
