// The update notice of start-up against the tests' own loopback server standing in for the product
// site: which answers bring the notice and the download page, which show nothing, what is asked of the
// server, and that start-up never waits for the check while no server, however it behaves, keeps the
// check running past its time-out.

#include <app/Sites.h>
#include <app/UpdateNotice.h>
#include <platform/Dialogs.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <support/FixtureServer.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::ScopedDialogAnswerer;
using hvx::Sites;
using hvx::UpdateNotice;
using hvx::test::FixtureResponse;
using hvx::test::FixtureServer;
using Delivery = hvx::test::FixtureResponse::Delivery;

Q_DECLARE_METATYPE(hvx::test::FixtureResponse)

namespace {

const QString DatePath = u"/files/fdate.php"_s;

// Our own file is dated 15 March 2024, early in the morning local time; main() puts the test ten hours
// east of UTC, where that is still 14 March.
const QDateTime OwnFileTime(QDate(2024, 3, 15), QTime(5, 0));

// Short enough for quick tests, long enough for a server that sends a byte a second to keep Qt's
// transfer time-out, which counts from the last byte, from ever firing.
constexpr std::chrono::milliseconds TestTimeout{1500};

// How long RunAtStartup may take: it sends a request and returns, so even a loaded machine is far
// below this.
constexpr qint64 PromptMs = 250;

QString noticeText(const QString& dated, const QString& site)
{
    return u"A newer version dated "_s + dated +
           u" is available online. We recommend downloading this new "_s + u"version from "_s + site +
           u" at your earliest convenience!"_s;
}

QByteArray utf16le(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

class UpdateNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startupCheck_data();
    void startupCheck();
    void requestAsTheServerSeesIt();
    void failingSiteEndsSilently_data();
    void failingSiteEndsSilently();
    void checkAskedWhileOneRuns();
    void unreadableOwnDate();
    void wholeDecimal_data();
    void wholeDecimal();

private:
    // A notice for our server that dates itself by our test file and records the pages it opens, with
    // the number of message boxes already shown at that moment.
    std::unique_ptr<UpdateNotice> makeNotice();
    // Runs the check as start-up does and waits for its end: `callMs` is how long RunAtStartup itself
    // took, `wholeMs` how long until checkFinished.
    void runCheck(UpdateNotice& notice, qint64& callMs, qint64& wholeMs);
    QString siteAddress() const { return m_site; }

    QTemporaryDir m_folder;
    QString m_ownFile;
    std::unique_ptr<FixtureServer> m_server;
    QString m_site;
    std::unique_ptr<ScopedDialogAnswerer> m_answerer;
    QList<std::pair<QUrl, qsizetype>> m_opened;
};

void UpdateNoticeTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_ownFile = m_folder.filePath(u"harvexa"_s);
    QFile file(m_ownFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("program");
    // Written out first, or closing the file would date it now.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(OwnFileTime, QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(QFileInfo(m_ownFile).lastModified(), OwnFileTime);
    QCOMPARE(OwnFileTime.toUTC().date(), QDate(2024, 3, 14));
}

void UpdateNoticeTest::init()
{
    m_server = std::make_unique<FixtureServer>(QString());
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    m_site = m_server->url(QString()).toString();
    m_answerer = std::make_unique<ScopedDialogAnswerer>();
    m_opened.clear();
}

void UpdateNoticeTest::cleanup()
{
    m_answerer.reset();
    m_server.reset();
}

std::unique_ptr<UpdateNotice> UpdateNoticeTest::makeNotice()
{
    auto notice = std::make_unique<UpdateNotice>(Sites(u"www.yellowpages.com"_s, m_site));
    notice->setOwnFilePath(m_ownFile);
    notice->setTimeout(TestTimeout);
    notice->setUrlOpener([this](const QUrl& address) {
        m_opened.append({address, m_answerer->messages().size()});
    });
    return notice;
}

void UpdateNoticeTest::runCheck(UpdateNotice& notice, qint64& callMs, qint64& wholeMs)
{
    QSignalSpy finished(&notice, &UpdateNotice::checkFinished);
    QElapsedTimer clock;
    clock.start();
    notice.RunAtStartup();
    callMs = clock.elapsed();
    QVERIFY2(notice.isChecking(), "RunAtStartup waited for the answer");
    const int deadlineMs = int(notice.timeout().count()) + 5000;
    QVERIFY2(!finished.isEmpty() || finished.wait(deadlineMs), "the check never ended");
    wholeMs = clock.elapsed();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!notice.isChecking());
}

void UpdateNoticeTest::startupCheck_data()
{
    QTest::addColumn<FixtureResponse>("dateReply");
    QTest::addColumn<QString>("onlineText");
    QTest::addColumn<bool>("notice");

    QTest::newRow("build date one day later")
        << FixtureResponse{200, {}, "20240316", 0} << u"20240316"_s << true;
    QTest::newRow("build date equal to ours (local time)")
        << FixtureResponse{200, {}, "20240315", 0} << u"20240315"_s << false;
    QTest::newRow("build date earlier") << FixtureResponse{200, {}, "20240314", 0} << u"20240314"_s << false;
    QTest::newRow("trailing line break does not convert")
        << FixtureResponse{200, {}, "20240316\n", 0} << u"20240316\n"_s << false;
    QTest::newRow("leading blank does not convert")
        << FixtureResponse{200, {}, " 20240316", 0} << u" 20240316"_s << false;
    QTest::newRow("404 page") << FixtureResponse{404, {}, "<h1>Not Found</h1>", 0} << u"<h1>Not Found</h1>"_s
                              << false;
    QTest::newRow("empty answer") << FixtureResponse{200, {}, {}, 0} << QString() << false;
    QTest::newRow("a number is an answer whatever its status")
        << FixtureResponse{500, {}, "20240316", 0} << u"20240316"_s << true;
    QTest::newRow("charset named by the answer")
        << FixtureResponse{200,
                           {{"Content-Type", "text/plain; charset=\"utf-16le\""}},
                           utf16le(u"20240316"_s),
                           0}
        << u"20240316"_s << true;
    const QByteArray largest = "2" + QByteArray(UpdateNotice::MaxAnswerBytes - 1, '0');
    QTest::newRow("largest answer is read whole")
        << FixtureResponse{200, {}, largest, 0} << QString::fromLatin1(largest) << false;
}

void UpdateNoticeTest::startupCheck()
{
    QFETCH(FixtureResponse, dateReply);
    QFETCH(QString, onlineText);
    QFETCH(bool, notice);

    m_server->addRoute(DatePath, dateReply);
    const auto updateNotice = makeNotice();
    qint64 callMs = -1;
    qint64 wholeMs = -1;
    runCheck(*updateNotice, callMs, wholeMs);
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(callMs < PromptMs, qPrintable(QString::number(callMs)));
    QCOMPARE(m_server->requestedPaths(), QStringList{DatePath});
    QCOMPARE(updateNotice->onlineVersion(), onlineText);
    if (!notice) {
        QCOMPARE(m_answerer->messages().size(), 0);
        QVERIFY(m_opened.isEmpty());
        return;
    }
    QCOMPARE(m_answerer->messages().size(), 1);
    const hvx::MessageRequest message = m_answerer->messages().first();
    QCOMPARE(message.text, noticeText(onlineText, siteAddress()));
    QCOMPARE(message.kind, hvx::MessageKind::Information);
    QCOMPARE(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The download page opens once, after the box was closed.
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().first, m_server->url(u"/download.php"_s));
    QCOMPARE(m_opened.first().second, 1);
}

void UpdateNoticeTest::requestAsTheServerSeesIt()
{
    // Unless told otherwise, a check is given up after ten seconds.
    QCOMPARE(UpdateNotice(Sites()).timeout(), std::chrono::milliseconds(10000));

    m_server->addRoute(DatePath, {200, {}, "20240101", 0});
    const auto notice = makeNotice();
    qint64 callMs = -1;
    qint64 wholeMs = -1;
    runCheck(*notice, callMs, wholeMs);
    if (QTest::currentTestFailed())
        return;

    // One request, nothing else.
    QCOMPARE(m_server->requests().size(), 1);
    const hvx::test::FixtureRequest date = m_server->requests().first();
    QCOMPARE(date.method, QByteArray("GET"));
    QCOMPARE(date.target, QByteArray("/files/fdate.php?svyp=US-YP"));
    QCOMPARE(notice->onlineVersion(), u"20240101"_s);
}

void UpdateNoticeTest::failingSiteEndsSilently_data()
{
    QTest::addColumn<FixtureResponse>("dateReply");
    QTest::addColumn<bool>("serverGone");
    QTest::addColumn<bool>("endsAtTimeout");

    // Every failing answer carries a later date: were any of it taken, the notice would show.
    const QByteArray later = "20990101";
    QTest::newRow("nobody listens") << FixtureResponse{} << true << false;
    QTest::newRow("never answers") << FixtureResponse{200, {}, later, 0, Delivery::Stall} << false << true;
    QTest::newRow("one byte a second")
        << FixtureResponse{200, {}, later, 1000, Delivery::Trickle} << false << true;
    QTest::newRow("connection reset")
        << FixtureResponse{200, {}, later, 0, Delivery::Reset} << false << false;
    // Fewer bytes than announced, then the connection closes.
    QTest::newRow("answer cut off") << FixtureResponse{200, {{"Content-Length", "100"}}, later, 0} << false
                                    << false;
    QTest::newRow("answer too large")
        << FixtureResponse{200, {}, later + QByteArray(UpdateNotice::MaxAnswerBytes, ' '), 0} << false
        << false;
}

void UpdateNoticeTest::failingSiteEndsSilently()
{
    QFETCH(FixtureResponse, dateReply);
    QFETCH(bool, serverGone);
    QFETCH(bool, endsAtTimeout);

    // An earlier check left its answer; a failing one must leave it as it was.
    m_server->addRoute(DatePath, {200, {}, "20240101", 0});
    const auto notice = makeNotice();
    qint64 callMs = -1;
    qint64 wholeMs = -1;
    runCheck(*notice, callMs, wholeMs);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(notice->onlineVersion(), u"20240101"_s);

    if (serverGone)
        m_server.reset();
    else
        m_server->addRoute(DatePath, dateReply);
    runCheck(*notice, callMs, wholeMs);
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(callMs < PromptMs, qPrintable(QString::number(callMs)));
    const qint64 timeoutMs = notice->timeout().count();
    if (endsAtTimeout) {
        // Coarse timers may fire up to 5 % early.
        QVERIFY2(wholeMs >= timeoutMs * 95 / 100 && wholeMs < timeoutMs + 1000,
                 qPrintable(QString::number(wholeMs)));
    } else {
        QVERIFY2(wholeMs < timeoutMs * 95 / 100, qPrintable(QString::number(wholeMs)));
    }
    QCOMPARE(notice->onlineVersion(), u"20240101"_s);
    QVERIFY(m_answerer->messages().isEmpty());
    QVERIFY(m_opened.isEmpty());
    // Qt sends a GET once more when its connection drops before any answer, so a reset is asked twice.
    if (m_server) {
        QVERIFY(m_server->requestCount(DatePath) >= 2);
        QCOMPARE(m_server->requestCount(DatePath), m_server->requests().size());
    }
}

void UpdateNoticeTest::checkAskedWhileOneRuns()
{
    m_server->addRoute(DatePath, {200, {}, "20240316", 300});
    const auto notice = makeNotice();
    QSignalSpy finished(notice.get(), &UpdateNotice::checkFinished);
    notice->RunAtStartup();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(DatePath), 1, 5000);
    notice->CheckForUpdate();
    QVERIFY(finished.wait(5000));

    // The running check answered both: one request, one notice.
    QCOMPARE(m_server->requestCount(DatePath), 1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_opened.size(), 1);
}

void UpdateNoticeTest::unreadableOwnDate()
{
    m_server->addRoute(DatePath, {200, {}, "20990101", 0});
    const auto notice = makeNotice();
    notice->setOwnFilePath(m_folder.filePath(u"no-such-program"_s));
    QSignalSpy finished(notice.get(), &UpdateNotice::checkFinished);
    QVERIFY_THROWS_EXCEPTION(hvx::OwnDateError, notice->CheckForUpdate());
    QVERIFY(!notice->isChecking());
    QVERIFY(m_answerer->messages().isEmpty());

    notice->RunAtStartup();

    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_answerer->messages().first().text,
             u"Could not contact our server to check whether a HVX update is available...\r"
             u"A live internet connection is required for this program to work properly!"_s);
    QVERIFY(m_opened.isEmpty());
    // The check failed before its request: nothing was sent and nothing is left running.
    QVERIFY(!notice->isChecking());
    QVERIFY(finished.isEmpty());
    QVERIFY(m_server->requests().isEmpty());
}

void UpdateNoticeTest::wholeDecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("value");

    QTest::newRow("date") << u"20221231"_s << true << 20221231;
    QTest::newRow("plus sign") << u"+20221231"_s << true << 20221231;
    QTest::newRow("minus sign") << u"-7"_s << true << -7;
    QTest::newRow("largest") << u"2147483647"_s << true << 2147483647;
    QTest::newRow("trailing line break") << u"20221231\n"_s << false << 0;
    QTest::newRow("trailing carriage return") << u"20221231\r\n"_s << false << 0;
    QTest::newRow("leading blank") << u" 20221231"_s << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("sign alone") << u"-"_s << false << 0;
    QTest::newRow("hexadecimal") << u"0x1F"_s << false << 0;
    QTest::newRow("dollar hexadecimal") << u"$1F"_s << false << 0;
    QTest::newRow("too large") << u"2147483648"_s << false << 0;
    QTest::newRow("html page") << u"<html>20221231</html>"_s << false << 0;
    QTest::newRow("other digits") << u"\u0662\u0660\u0662\u0664"_s << false << 0;
}

void UpdateNoticeTest::wholeDecimal()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(int, value);

    const std::optional<int> result = hvx::WholeDecimal(text);
    QCOMPARE(result.has_value(), converts);
    if (converts)
        QCOMPARE(*result, value);
}

int main(int argc, char** argv)
{
    // Ten hours east of UTC, so that a date taken in UTC instead of local time shows.
    qputenv("TZ", "HVX-10");
    QCoreApplication app(argc, argv);
    UpdateNoticeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatenotice.moc"
