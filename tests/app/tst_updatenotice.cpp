// The update notice of start-up against the tests' own loopback server standing in for the product
// site: which replies bring the notice and the download page, which show nothing, what is asked of the
// server, and that neither a missing nor a silent server holds start-up.

#include <app/Sites.h>
#include <app/UpdateNotice.h>
#include <platform/Dialogs.h>
#include <web/WebData.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <support/FixtureServer.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::ScopedDialogAnswerer;
using hvx::Sites;
using hvx::TWebData;
using hvx::UpdateNotice;
using hvx::test::FixtureResponse;
using hvx::test::FixtureServer;

Q_DECLARE_METATYPE(hvx::test::FixtureResponse)

namespace {

const QString VersionPath = u"/files/ckeckver.php"_s;
const QString DatePath = u"/files/fdate.php"_s;

// Our own file is dated 15 March 2024, early in the morning local time; main() puts the test ten hours
// east of UTC, where that is still 14 March.
const QDateTime OwnFileTime(QDate(2024, 3, 15), QTime(5, 0));

// A site address on 127.0.0.1 where nothing listens: a port the system handed out and took back.
QString closedPortSite()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    const quint16 port = probe.serverPort();
    probe.close();
    return u"http://127.0.0.1:%1"_s.arg(port);
}

QString noticeText(const QString& dated, const QString& site)
{
    return u"A newer version dated "_s + dated +
           u" is available online. We recommend downloading this new "_s + u"version from "_s + site +
           u" at your earliest convenience!"_s;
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
    void requestsAsTheServerSeesThem();
    void failedBuildDateRequestKeepsCollectorText_data();
    void failedBuildDateRequestKeepsCollectorText();
    void noServerAtAll();
    void silentServerDoesNotHoldStartup();
    void unreadableOwnDate();
    void wholeDecimal_data();
    void wholeDecimal();

private:
    // A notice for `site` that dates itself by our test file and records the pages it opens, with the
    // number of message boxes already shown at that moment.
    std::unique_ptr<UpdateNotice> makeNotice(const QString& site);
    QString siteAddress() const { return m_server->url(QString()).toString(); }

    QTemporaryDir m_folder;
    QString m_ownFile;
    std::unique_ptr<FixtureServer> m_server;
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
    m_answerer = std::make_unique<ScopedDialogAnswerer>();
    m_opened.clear();
}

void UpdateNoticeTest::cleanup()
{
    m_answerer.reset();
    m_server.reset();
}

std::unique_ptr<UpdateNotice> UpdateNoticeTest::makeNotice(const QString& site)
{
    auto notice = std::make_unique<UpdateNotice>(Sites(u"www.yellowpages.com"_s, site));
    notice->setOwnFilePath(m_ownFile);
    notice->setTimeout(std::chrono::seconds(2));
    notice->setUrlOpener([this](const QUrl& address) {
        m_opened.append({address, m_answerer->messages().size()});
    });
    return notice;
}

void UpdateNoticeTest::startupCheck_data()
{
    QTest::addColumn<FixtureResponse>("versionReply");
    QTest::addColumn<FixtureResponse>("dateReply");
    QTest::addColumn<QString>("noticeDated"); // empty: no notice

    const FixtureResponse noVersion{404, {}, "Not Found", 0};
    QTest::newRow("build date one day later")
        << noVersion << FixtureResponse{200, {}, "20240316", 0} << u"20240316"_s;
    QTest::newRow("build date equal to ours (local time)")
        << noVersion << FixtureResponse{200, {}, "20240315", 0} << QString();
    QTest::newRow("build date earlier") << noVersion << FixtureResponse{200, {}, "20240314", 0} << QString();
    QTest::newRow("trailing line break does not convert")
        << noVersion << FixtureResponse{200, {}, "20240316\n", 0} << QString();
    QTest::newRow("leading blank does not convert")
        << noVersion << FixtureResponse{200, {}, " 20240316", 0} << QString();
    QTest::newRow("404 page replaces the collector's later date")
        << FixtureResponse{200, {}, "20240320", 0} << FixtureResponse{404, {}, "<h1>Not Found</h1>", 0}
        << QString();
    QTest::newRow("empty build date replaces the collector's later date")
        << FixtureResponse{200, {}, "20240320", 0} << FixtureResponse{200, {}, {}, 0} << QString();
    QTest::newRow("build date wins over the collector's")
        << FixtureResponse{200, {}, "20240320", 0} << FixtureResponse{200, {}, "20240401", 0}
        << u"20240401"_s;
    QTest::newRow("a number is an answer whatever its status")
        << noVersion << FixtureResponse{500, {}, "20240316", 0} << u"20240316"_s;
}

void UpdateNoticeTest::startupCheck()
{
    QFETCH(FixtureResponse, versionReply);
    QFETCH(FixtureResponse, dateReply);
    QFETCH(QString, noticeDated);

    m_server->addRoute(VersionPath, versionReply);
    m_server->addRoute(DatePath, dateReply);
    const auto notice = makeNotice(siteAddress());
    TWebData wbdata;
    notice->RunAtStartup(wbdata);

    QCOMPARE(m_server->requestedPaths(), (QStringList{VersionPath, DatePath}));
    if (noticeDated.isEmpty()) {
        QCOMPARE(m_answerer->messages().size(), 0);
        QVERIFY(m_opened.isEmpty());
        return;
    }
    QCOMPARE(m_answerer->messages().size(), 1);
    const hvx::MessageRequest message = m_answerer->messages().first();
    QCOMPARE(message.text, noticeText(noticeDated, siteAddress()));
    QCOMPARE(message.kind, hvx::MessageKind::Information);
    QCOMPARE(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The download page opens once, after the box was closed.
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().first, m_server->url(u"/download.php"_s));
    QCOMPARE(m_opened.first().second, 1);
}

void UpdateNoticeTest::requestsAsTheServerSeesThem()
{
    m_server->addRoute(VersionPath, {200, {}, "20240101", 0});
    m_server->addRoute(DatePath, {200, {}, "20240101", 0});
    const auto notice = makeNotice(siteAddress());
    TWebData wbdata;
    notice->RunAtStartup(wbdata);

    QCOMPARE(m_server->requests().size(), 2);
    const hvx::test::FixtureRequest version = m_server->requests().at(0);
    QCOMPARE(version.target, QByteArray("/files/ckeckver.php?version=HVX-IT-PGsetup.exe%20"));
    QCOMPARE(version.header("User-Agent"), QByteArray("WebData"));
    const hvx::test::FixtureRequest date = m_server->requests().at(1);
    QCOMPARE(date.method, QByteArray("GET"));
    QCOMPARE(date.target, QByteArray("/files/fdate.php?svyp=US-YP"));

    // The collector is left set up as the window's own: one item, the version check, bounded.
    QCOMPARE(wbdata.Agent(), u"WebData"_s);
    QCOMPARE(wbdata.TimeOut(), 2);
    QCOMPARE(wbdata.WebDataCollection().Count(), 1);
    QVERIFY(wbdata.WebDataCollection().Items(0)->Success());
    QCOMPARE(notice->onlineVersion(), u"20240101"_s);
}

void UpdateNoticeTest::failedBuildDateRequestKeepsCollectorText_data()
{
    QTest::addColumn<QString>("failure");

    QTest::newRow("connection refused") << u"refused"_s;
    QTest::newRow("server never answers") << u"silent"_s;
    QTest::newRow("answer cut off") << u"cut"_s;
}

void UpdateNoticeTest::failedBuildDateRequestKeepsCollectorText()
{
    QFETCH(QString, failure);

    // The collector fetches a later date from the running server.
    m_server->addRoute(VersionPath, {200, {}, "20240316", 0});
    QString site = siteAddress();
    if (failure == u"refused"_s) {
        site = closedPortSite();
        QVERIFY(!site.isEmpty());
    } else if (failure == u"silent"_s) {
        m_server->addRoute(DatePath, {200, {}, "20240101", 60000});
    } else {
        // Fewer bytes than announced, then the connection closes.
        m_server->addRoute(DatePath, {200, {{"Content-Length", "100"}}, "2024", 0});
    }
    const auto notice = makeNotice(site);
    notice->setTimeout(std::chrono::seconds(1));
    TWebData wbdata;
    wbdata.WebDataCollection().Add()->setURL(m_server->url(VersionPath + u"?version=x"_s).toString());
    connect(&wbdata, &TWebData::OnData, notice.get(), &UpdateNotice::wbdataData);
    wbdata.CollectData();
    QCOMPARE(notice->onlineVersion(), u"20240316"_s);

    notice->CheckForUpdate();

    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_answerer->messages().first().text, noticeText(u"20240316"_s, site));
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().first, QUrl(site + u"/download.php"_s));
    QCOMPARE(m_server->requestCount(DatePath), failure == u"refused"_s ? 0 : 1);
}

void UpdateNoticeTest::noServerAtAll()
{
    const QString site = closedPortSite();
    QVERIFY(!site.isEmpty());
    const auto notice = makeNotice(site);
    TWebData wbdata;
    notice->RunAtStartup(wbdata);

    QVERIFY(m_answerer->messages().isEmpty());
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(notice->onlineVersion(), QString());
    QVERIFY(!wbdata.WebDataCollection().Items(0)->Success());
}

void UpdateNoticeTest::silentServerDoesNotHoldStartup()
{
    m_server->addRoute(VersionPath, {200, {}, "20240316", 60000});
    m_server->addRoute(DatePath, {200, {}, "20240316", 60000});
    const auto notice = makeNotice(siteAddress());
    notice->setTimeout(std::chrono::seconds(1));
    TWebData wbdata;

    QElapsedTimer clock;
    clock.start();
    notice->RunAtStartup(wbdata);
    const qint64 elapsed = clock.elapsed();

    // Two requests, each given up after its second (coarse timers may fire up to 5 % early).
    QVERIFY2(elapsed >= 1800 && elapsed < 6000, qPrintable(QString::number(elapsed)));
    QCOMPARE(m_server->requestedPaths(), (QStringList{VersionPath, DatePath}));
    QVERIFY(m_answerer->messages().isEmpty());
    QVERIFY(m_opened.isEmpty());
}

void UpdateNoticeTest::unreadableOwnDate()
{
    m_server->addRoute(VersionPath, {200, {}, "20990101", 0});
    m_server->addRoute(DatePath, {200, {}, "20990101", 0});
    const auto notice = makeNotice(siteAddress());
    notice->setOwnFilePath(m_folder.filePath(u"no-such-program"_s));
    QVERIFY_THROWS_EXCEPTION(hvx::OwnDateError, notice->CheckForUpdate());
    QVERIFY(m_answerer->messages().isEmpty());

    m_server->clearRequests();
    TWebData wbdata;
    notice->RunAtStartup(wbdata);

    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_answerer->messages().first().text,
             u"Could not contact our server to check whether a HVX update is available...\r"
             u"A live internet connection is required for this program to work properly!"_s);
    QVERIFY(m_opened.isEmpty());
    // The check failed before its request: only the collector asked.
    QCOMPARE(m_server->requestedPaths(), QStringList{VersionPath});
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
