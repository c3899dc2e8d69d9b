#pragma once

// Offline extraction: saved result pages in, result lines out, without a browser window.
//
//     harvexa --extract [--jobs N] [--base-url URL] FILE...
//
// Each page is read with the static engine, cut into listing blocks and parsed; every block gives one
// result line on standard output, followed by CR LF, in UTF-8 without a byte-order mark: the same
// bytes a CSV save of those lines gives. Pages are read by several workers at once, but their lines
// are written in the order of the files, so the output does not depend on the number of workers.

#include <QStringList>
#include <QUrl>

class QIODevice;

namespace hvx {

class ExtractCommand final {
public:
    // `baseUrl`: the address the pages were served from, for resolving their links; when empty, each
    // file's own file:// address. `jobs`: how many pages are read at once; 0 for one per core.
    ExtractCommand(QStringList files, QUrl baseUrl, int jobs = 0);

    // Writes the lines of every file, in order, to `out`. An unreadable file ends the run with a
    // one-line message on `err` naming it; the lines of the files before it are already written.
    // Returns the process exit status: 0 on success, 1 on an error.
    int run(QIODevice& out, QIODevice& err) const;

private:
    QStringList m_files;
    QUrl m_baseUrl;
    int m_jobs;
};

} // namespace hvx
