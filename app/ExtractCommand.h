#pragma once

// Offline extraction: saved result pages in, result lines out, without a browser window.
//
//     harvexa --extract [--base-url URL] FILE...
//
// Each page is read with the static engine, cut into listing blocks and parsed; every block gives one
// result line on standard output, followed by CR LF, in UTF-8 without a byte-order mark: the same
// bytes a CSV save of those lines gives.

#include <QStringList>
#include <QUrl>

class QIODevice;

namespace hvx {

class ExtractCommand final {
public:
    // `baseUrl`: the address the pages were served from, for resolving their links; when empty, each
    // file's own file:// address.
    ExtractCommand(QStringList files, QUrl baseUrl);

    // Writes the lines of every file, in order, to `out`. An unreadable file ends the run with a
    // one-line message on `err` naming it; the lines of the files before it are already written.
    // Returns the process exit status: 0 on success, 1 on an error.
    int run(QIODevice& out, QIODevice& err) const;

private:
    QStringList m_files;
    QUrl m_baseUrl;
};

} // namespace hvx
