#pragma once

// A capture's progress in the status bar's activity area, for as long as the run goes: the page, the
// lines kept, the time since the start and a progress bar ("Capture: page 3 loading · 87 lines ·
// 0:42"). While the listings' own pages are read the bar counts them; otherwise it is a busy bar, as a
// search's last page is not known in advance. The run's end leaves a summary there.

#include <capture/CaptureRun.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace hvx {

class StatusBar;

// "0:42", "12:05", "1:02:03".
QString ElapsedText(qint64 milliseconds);
// The activity text for a step of a run.
QString CaptureProgressText(const CaptureProgress& progress, qint64 elapsedMs);
// The summary a finished run leaves: "Capture ended: 87 lines from 3 pages in 0:42".
QString CaptureSummaryText(const CaptureOutcome& outcome, qint64 elapsedMs);

class CaptureProgressView final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureProgressView)

public:
    explicit CaptureProgressView(StatusBar& bar, QObject* parent = nullptr);

    void started();
    void progressed(const CaptureProgress& progress);
    void finished(const CaptureOutcome& outcome);

private:
    void show();

    StatusBar& m_bar;
    QElapsedTimer m_clock;
    // The elapsed time moves on between the run's own steps.
    QTimer m_tick;
    CaptureProgress m_last;
};

} // namespace hvx
