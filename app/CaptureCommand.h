#pragma once

// Capture without a window:
//
//     harvexa --capture URL --output FILE [--pause SECONDS]
//
// Loads URL in a browser that is never shown, runs the same capture as the Capture button (the wait
// for the page, the pause, every page, "Next" to the last one) and writes the result lines to FILE:
// each line followed by CR LF, UTF-8 without a byte-order mark. Progress goes to standard error, one
// updating line on a terminal, one line per page otherwise; so does whatever a message box would
// have said. SIGINT and SIGTERM act as STOP: the lines captured so far are still written.

#include <QString>
#include <QUrl>

class QIODevice;

namespace hvx {

class CaptureCommand final {
public:
    CaptureCommand(QUrl url, QString outputFile, quint8 pauseSeconds);

    // Needs a QApplication. Returns the exit status: 0 when the run ended at the last page or by
    // STOP, 1 on an error, whose message has gone to `err`.
    int run(QIODevice& err, bool errIsTerminal) const;

private:
    QUrl m_url;
    QString m_outputFile;
    quint8 m_pauseSeconds;
};

} // namespace hvx
