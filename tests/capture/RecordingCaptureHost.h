#pragma once

// A capture host over a real browser that records what a user of the window would have seen: the
// status window's messages, the captions, the titles, the message boxes and questions, the error
// reports and the result lines. Tests hook `onEvent` to press STOP at a chosen moment.

#include <browser/HtmlEngine.h>
#include <browser/uNoPixBrowser.h>
#include <capture/CaptureRun.h>
#include <extract/ListingText.h>

#include <QStringList>
#include <QUrl>

#include <functional>

namespace hvx::test {

class RecordingCaptureHost final : public CaptureHost {
public:
    explicit RecordingCaptureHost(TNoPixWebBrowser& browser) : m_browser(browser) {}
    ~RecordingCaptureHost() override = default;
    Q_DISABLE_COPY_MOVE(RecordingCaptureHost)

    QUrl stopNotice;
    bool emptyResultsAnswer = false;
    // Called with each event as it is recorded ("status: Fully loaded", "hide status", ...).
    std::function<void(const QString&)> onEvent;

    QStringList events;
    QStringList messages;
    QStringList errors;
    QStringList questions;
    QStringList titles;
    QStringList lines;
    QString caption = CaptureText::Capture.toString();
    QString countCaption;
    bool statusShown = false;
    bool runningImage = false;

    std::unique_ptr<HtmlDocument> currentDocument() override { return m_browser.Document(); }
    void ensureBrowserWindow() override {}
    void navigateToStopNotice() override
    {
        record(QStringLiteral("stop notice"));
        m_browser.Navigate(stopNotice.toString());
    }
    void setStatusMessage(const QString& message) override { record(QStringLiteral("status: ") + message); }
    void showStatus() override
    {
        statusShown = true;
        record(QStringLiteral("show status"));
    }
    void hideStatus() override
    {
        statusShown = false;
        record(QStringLiteral("hide status"));
    }
    QString captureCaption() const override { return caption; }
    void setCaptureCaption(const QString& text) override
    {
        caption = text;
        record(QStringLiteral("caption: ") + text);
    }
    void setCaptureRunningImage(bool running) override { runningImage = running; }
    void setWindowTitle(const QString& title) override { titles.append(title); }
    bool askEmptyResults(const QString& question) override
    {
        questions.append(question);
        record(QStringLiteral("question"));
        return emptyResultsAnswer;
    }
    void showMessage(const QString& text) override { messages.append(text); }
    void reportError(const std::exception& error) override
    {
        if (const auto* engineError = dynamic_cast<const EngineError*>(&error))
            errors.append(engineError->message());
        else if (const auto* extractionError = dynamic_cast<const ExtractionError*>(&error))
            errors.append(extractionError->message());
        else
            errors.append(QString::fromUtf8(error.what()));
    }
    void setParserText(const QString& text) override { m_parserText = text; }
    QString parserText() const override { return m_parserText; }
    void activateResultsTab() override {}
    void clearGrid() override { record(QStringLiteral("clear grid")); }
    qsizetype resultLineCount() const override { return lines.size(); }
    void appendResultLines(const QStringList& page) override
    {
        lines += page;
        record(QStringLiteral("append %1").arg(page.size()));
    }
    void clearResults() override { lines.clear(); }
    void writeCountCaption() override
    {
        countCaption = QStringLiteral("Results (%1 lines)").arg(lines.size());
    }
    void pageProcessed(int pageNumber, qsizetype) override
    {
        record(QStringLiteral("page %1").arg(pageNumber));
    }

private:
    void record(const QString& event)
    {
        events.append(event);
        if (onEvent)
            onEvent(event);
    }

    TNoPixWebBrowser& m_browser;
    QString m_parserText;
};

} // namespace hvx::test
