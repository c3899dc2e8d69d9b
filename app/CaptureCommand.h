#pragma once

// Capture without a window:
//
//     harvexa --capture URL [--capture URL...] [--capture-list FILE] --output FILE
//             [--pause SECONDS] [--page-timeout SECONDS] [--resume]
//
// Runs each search in turn, in a browser that is never shown, the same capture as the Capture button
// (the wait for the page, the pause, every page, "Next" to the last one), into one output: a CSV file
// (CR LF after each line, UTF-8 without a byte-order mark) or, for a name ending in .xlsx, a workbook.
//
// Nothing is lost on the way: every finished page's lines are on disk before the next page is asked
// for (in FILE itself for CSV; in the journal FILE.harvexa-journal beside it, which a workbook is made
// from at the end), and a run that ends early (STOP, a block page, an error, a crash, a kill) can be
// continued with --resume, every page in the final file exactly once. A run that keeps nothing never
// replaces an existing FILE.
//
// Progress goes to standard error, one updating line on a terminal, one line per page otherwise; so
// does whatever a message box would have said. SIGINT and SIGTERM act as STOP.

#include <QString>
#include <QStringList>

class QIODevice;

namespace hvx {

struct CaptureOptions {
    // Each search's first result page, as given (one per --capture, then the list's).
    QStringList searches;
    QString output;
    quint8 pauseSeconds = 3;
    int pageTimeoutSeconds = 60;
    // Go on after the last page recorded for `output`.
    bool resume = false;
    // A first line of column names in a CSV output.
    bool columnNames = false;
    bool byteOrderMark = false; // UTF-8's byte-order mark first in a CSV output
    // After each result page, read each listing's own page for its e-mail.
    bool listingPages = false;
    // The command as it was typed (the program first), for the line that says how to go on later.
    QStringList commandLine;
};

class CaptureCommand final {
public:
    // The exit statuses.
    static constexpr int Done = 0;        // every search reached its last page, or STOP
    static constexpr int RunFailed = 1;   // a page or the output failed mid-run; the lines kept are kept
    static constexpr int CannotStart = 2; // nothing was loaded: the output or its journal cannot be used
    static constexpr int Blocked = 3;     // the directory asked to confirm a human visitor

    explicit CaptureCommand(CaptureOptions options);

    // Needs a QApplication. Returns one of the exit statuses above; what went wrong has gone to `err`.
    int run(QIODevice& err, bool errIsTerminal) const;

private:
    CaptureOptions m_options;
};

// The searches of a capture list: one address per line; blank lines and lines starting with "#" are
// skipped, blanks around an address are dropped. On a line that is no address, returns false with
// `error` naming the line.
bool ReadCaptureList(const QString& path, QStringList& searches, QString& error);

} // namespace hvx
