#pragma once

// A capture host that keeps what a run gives it in memory and records what a user of the window
// would have seen: the status window's messages, the progress, the question before the first page,
// the kept pages, the searches' ends and how the run finished. Tests hook `onEvent` to act (press
// STOP, change the server) at a chosen moment.

#include <capture/CaptureRun.h>
#include <support/CsvFields.h>

#include <QElapsedTimer>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace hvx::test {

class RecordingCaptureHost final : public CaptureHost {
public:
    RecordingCaptureHost() = default;
    ~RecordingCaptureHost() override = default;
    Q_DISABLE_COPY_MOVE(RecordingCaptureHost)

    // Records every signal of the run as an event ("status: Fully loaded", "kept 1", "finished").
    void watch(CaptureRun& run)
    {
        QObject::connect(&run, &CaptureRun::statusChanged, [this](const QString& message) {
            statuses.append(message);
            record(message.isEmpty() ? QStringLiteral("hide status") : QStringLiteral("status: ") + message);
        });
        QObject::connect(&run, &CaptureRun::progressed, [this](const CaptureProgress& progress) {
            if (progress.step == CaptureProgress::Step::Reading)
                record(QStringLiteral("reading %1").arg(progress.page));
            else if (progress.step == CaptureProgress::Step::Blocked)
                record(QStringLiteral("blocked %1").arg(progress.page));
            else if (progress.step == CaptureProgress::Step::Settling)
                record(QStringLiteral("settling %1").arg(progress.page));
        });
        QObject::connect(&run, &CaptureRun::searchEnded, [this](int search, const QString& remark) {
            searchRemarks.append(QStringLiteral("%1: %2").arg(search).arg(remark));
            record(QStringLiteral("search ended %1").arg(search));
        });
        QObject::connect(&run, &CaptureRun::finished, [this](const CaptureOutcome& result) {
            outcome = result;
            record(QStringLiteral("finished"));
        });
    }

    // Called with each event as it is recorded.
    std::function<void(const QString&)> onEvent;
    // Pages whose keeping fails, with the error text.
    int failKeepingPage = 0;
    QString keepError;

    QStringList events;
    QStringList statuses;
    QList<CapturedPage> kept;
    QList<int> finishedSearches;
    QStringList searchRemarks;
    int questions = 0;
    std::optional<CaptureOutcome> outcome;

    QStringList lines() const
    {
        QStringList all;
        for (const CapturedPage& page : kept)
            all += hvx::test::LinesOf(page.records);
        return all;
    }

    void beforeFirstPage() override
    {
        ++questions;
        record(QStringLiteral("question"));
    }
    void keepPage(const CapturedPage& page) override
    {
        if (page.number == failKeepingPage)
            throw std::runtime_error(keepError.toStdString());
        kept.append(page);
        record(QStringLiteral("kept %1").arg(page.number));
    }
    void searchFinished(int search) override { finishedSearches.append(search); }

private:
    void record(const QString& event)
    {
        events.append(event);
        if (onEvent)
            onEvent(event);
    }
};

} // namespace hvx::test
