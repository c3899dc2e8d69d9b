/*
 * Formats a capture run's progress and its final summary as status-bar text, and keeps that text
 * up to date. started() resets the clock and the stored step, starts a one-second timer and draws
 * at once. progressed() stores each new step and redraws; if started() was never called it starts
 * the clock and timer itself. Between steps the timer redraws the stored step so that the elapsed
 * time moves on. finished() stops the timer, writes the summary and invalidates the clock.
 */
#include <app/CaptureProgressView.h>
#include <app/StatusBar.h>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr int TickMs = 1000;

QString linesText(qsizetype lines)
{
    // Only exactly one takes the singular; zero reads "0 lines".
    return lines == 1 ? u"1 line"_s : u"%1 lines"_s.arg(lines);
}

QString stepText(const CaptureProgress& progress)
{
    using Step = CaptureProgress::Step;
    switch (progress.step) {
    case Step::Loading:
        return u"page %1 loading"_s.arg(progress.page);
    case Step::Pausing:
        return u"page %1 loaded, pausing"_s.arg(progress.page);
    // Settling and Reading share one text.
    case Step::Settling:
    case Step::Reading:
        return u"reading page %1"_s.arg(progress.page);
    case Step::VisitingListings:
        return u"page %1, listing %2 of %3"_s.arg(progress.page).arg(progress.listing).arg(progress.listingCount);
    case Step::Kept:
        return u"page %1 kept"_s.arg(progress.page);
    case Step::Blocked:
        return u"page %1 blocked, waiting for you"_s.arg(progress.page);
    }
    // Reached only for a step value outside the listed cases, giving empty text.
    return {};
}

} // namespace

QString ElapsedText(qint64 milliseconds)
{
    // Negative input counts as zero, and milliseconds are truncated. For example, 3723000 ms is
    // 3723 s: 1 hour, minute 2 padded to "02" and second "03", giving "1:02:03". Under an hour the
    // minutes stay unpadded, so 42000 ms gives "0:42".
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    const qint64 hours = seconds / 3600;
    const QString twoDigits = u"%1:%2"_s;
    const auto padded = [](qint64 value) { return QString::number(value).rightJustified(2, u'0'); };
    const QString minutesAndSeconds =
        twoDigits.arg(hours > 0 ? padded(seconds / 60 % 60) : QString::number(seconds / 60 % 60), padded(seconds % 60));
    return hours > 0 ? twoDigits.arg(QString::number(hours), minutesAndSeconds) : minutesAndSeconds;
}

QString CaptureProgressText(const CaptureProgress& progress, qint64 elapsedMs)
{
    QString text = u"Capture: "_s;
    // The search index is zero-based and shown one-based; a run with a single search leaves this
    // part out.
    if (progress.searchCount > 1)
        text += u"search %1 of %2, "_s.arg(progress.search + 1).arg(progress.searchCount);
    return text + stepText(progress) + u" · "_s + linesText(progress.lines) + u" · "_s + ElapsedText(elapsedMs);
}

QString CaptureSummaryText(const CaptureOutcome& outcome, qint64 elapsedMs)
{
    // Any end other than Stopped or LastPage reads as failed.
    const QString how = outcome.end == CaptureOutcome::End::Stopped ? u"Capture stopped"_s
                        : outcome.end == CaptureOutcome::End::LastPage ? u"Capture ended"_s
                                                                         : u"Capture failed"_s;
    const QString pages = outcome.pages == 1 ? u"1 page"_s : u"%1 pages"_s.arg(outcome.pages);
    return u"%1: %2 from %3 in %4"_s.arg(how, linesText(outcome.lines), pages, ElapsedText(elapsedMs));
}

CaptureProgressView::CaptureProgressView(StatusBar& bar, QObject* parent) : QObject(parent), m_bar(bar)
{
    m_tick.setInterval(TickMs);
    connect(&m_tick, &QTimer::timeout, this, &CaptureProgressView::show);
}

void CaptureProgressView::started()
{
    m_clock.start();
    m_last = CaptureProgress{};
    m_tick.start();
    show();
}

void CaptureProgressView::progressed(const CaptureProgress& progress)
{
    // A step that arrives without started() still starts timing from now.
    if (!m_clock.isValid())
        m_clock.start();
    m_last = progress;
    if (!m_tick.isActive())
        m_tick.start();
    show();
}

void CaptureProgressView::finished(const CaptureOutcome& outcome)
{
    m_tick.stop();
    // A clock that was never started reports zero elapsed time.
    m_bar.showActivity(CaptureSummaryText(outcome, m_clock.isValid() ? m_clock.elapsed() : 0));
    // Invalidated so that the next run's first progressed() restarts the clock.
    m_clock.invalidate();
}

void CaptureProgressView::show()
{
    // The bar gets a count only while listings are visited and their number is known; otherwise
    // both values are 0.
    const bool countingListings =
        m_last.step == CaptureProgress::Step::VisitingListings && m_last.listingCount > 0;
    m_bar.showActivity(CaptureProgressText(m_last, m_clock.elapsed()), countingListings ? m_last.listing : 0,
                       countingListings ? m_last.listingCount : 0);
}

} // namespace hvx
