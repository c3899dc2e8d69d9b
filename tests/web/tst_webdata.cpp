// The page data collector against the tests' own loopback server: which answers give data and which
// an error event, how page bytes become text, shared downloads, the request it sends, its temporary
// files, addresses that cannot be reached, its time-out, and a collector that goes away mid-pass.

#include <web/WebData.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <support/FixtureServer.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::TWebData;
using hvx::TWebDataItem;
using hvx::test::FixtureResponse;
using hvx::test::FixtureServer;

// Registers FixtureResponse with the meta-type system so that it can be a QTest data column read
// with QFETCH.
Q_DECLARE_METATYPE(hvx::test::FixtureResponse)

namespace {

using ItemErrors = QList<std::pair<int, int>>;

// What one pass raised, in order.
struct PassEvents {
    // One entry per OnData event: the item index and its text.
    QList<std::pair<int, QString>> data;
    // One entry per OnCollectError event: the item index and its error code.
    ItemErrors errors;
};

// The spies are read straight after CollectData returns, with no waiting, so this relies on the
// pass having ended and raised all its events by then.
PassEvents runPass(TWebData& collector)
{
    QSignalSpy dataSpy(&collector, &TWebData::OnData);
    QSignalSpy errorSpy(&collector, &TWebData::OnCollectError);
    collector.CollectData();
    PassEvents events;
    for (const QList<QVariant>& event : std::as_const(dataSpy)) {
        // The first signal argument names the sender; qFatal stops the whole run if it names
        // another collector.
        if (event.at(0).value<TWebData*>() != &collector)
            qFatal("OnData names another sender");
        events.data.append({event.at(1).toInt(), event.at(2).toString()});
    }
    for (const QList<QVariant>& event : std::as_const(errorSpy)) {
        if (event.at(0).value<TWebData*>() != &collector)
            qFatal("OnCollectError names another sender");
        events.errors.append({event.at(1).toInt(), event.at(2).toInt()});
    }
    return events;
}

// The "WD" files in the temporary folder, which belongs to this test alone (see main()).
QStringList leftTemporaryFiles()
{
    QStringList files;
    // Lists only files directly in the temporary folder whose names start with "WD". Folders are
    // not listed.
    const QFileInfoList entries = QDir(QDir::tempPath()).entryInfoList({u"WD*"_s}, QDir::Files);
    for (const QFileInfo& entry : entries)
        files.append(entry.absoluteFilePath());
    return files;
}

// An address on 127.0.0.1 where nothing listens: a port the system handed out and took back.
QUrl closedPortAddress()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. If listening fails, an empty QUrl comes back, and
    // addressCannotBeOpened rejects it.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    const quint16 port = probe.serverPort();
    // After close() nothing listens on the port, so a connection to it fails.
    probe.close();
    return QUrl(u"http://127.0.0.1:%1/version.txt"_s.arg(port));
}

} // namespace

class WebDataTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answerDecidesData_data();
    void answerDecidesData();
    void pageBytesBecomeCharacters();
    void failedFetchDropsEarlierText();
    void itemsInARowShareADownload_data();
    void itemsInARowShareADownload();
    void disabledOnlyItem();
    void requestAsksServerForFreshCopy_data();
    void requestAsksServerForFreshCopy();
    void temporaryFiles_data();
    void temporaryFiles();
    void addressCannotBeOpened_data();
    void addressCannotBeOpened();
    void fileAddressIsRead();
    void timeOut_data();
    void timeOut();
    void collectorDestroyedByHandler();
    void collectorDestroyedWhileWaiting();
    void itemsRemovedByHandler();
    void passStartedInsideAPassIsRefused();

private:
    // Adds an item to the collector's collection and points it at a path on the fixture server.
    // The collection holds the item; the pointer is for setting and reading it.
    TWebDataItem* addItem(const QString& path);

    std::unique_ptr<FixtureServer> m_server;
    std::unique_ptr<TWebData> m_collector;
};

void WebDataTest::initTestCase()
{
    // The temporary folder must be this test's own, or left-over checks would see other programs' files.
    QVERIFY2(QDir::tempPath().contains(u"tst_webdata"_s), qPrintable(QDir::tempPath()));
}

void WebDataTest::init()
{
    // With an empty site folder, only routes added by hand answer. Other paths such as /missing
    // get the 404 that the tests expect.
    m_server = std::make_unique<FixtureServer>(QString());
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    // Each body is "page " plus the path's last letter, which itemsInARowShareADownload rebuilds
    // from the item's URL.
    m_server->addRoute(u"/a"_s, {200, {}, "page a", 0});
    m_server->addRoute(u"/b"_s, {200, {}, "page b", 0});
    m_server->addRoute(u"/c"_s, {200, {}, "page c", 0});
    // A fresh collector per test and per row, so no item or agent setting carries over.
    m_collector = std::make_unique<TWebData>();
    // No WD files may exist at the start, so any file found later was made by this test.
    QVERIFY(leftTemporaryFiles().isEmpty());
}

void WebDataTest::cleanup()
{
    // The collector goes before the server.
    m_collector.reset();
    m_server.reset();
    // Left-over files are removed here so that a failing test does not trip the next init() check.
    for (const QString& file : leftTemporaryFiles())
        QFile::remove(file);
}

TWebDataItem* WebDataTest::addItem(const QString& path)
{
    TWebDataItem* item = m_collector->WebDataCollection().Add();
    item->setURL(m_server->url(path).toString());
    return item;
}

void WebDataTest::answerDecidesData_data()
{
    QTest::addColumn<FixtureResponse>("response");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("data");
    // The expected error code, or 0 when no error event should be raised.
    QTest::addColumn<int>("errcode"); // 0: no error event

    // A 2xx answer gives data, raises one OnData event for item 0 and no error.
    QTest::newRow("200 page") << FixtureResponse{200, {}, "20221231", 0} << true << u"20221231"_s << 0;
    QTest::newRow("299 page") << FixtureResponse{299, {}, "odd but fine", 0} << true << u"odd but fine"_s
                              << 0;
    // A 500 answer is still read as data. 300, 404 and 503 instead raise an error carrying the
    // status as its code.
    QTest::newRow("500 page is read")
        << FixtureResponse{500, {}, "server trouble", 0} << true << u"server trouble"_s << 0;
    QTest::newRow("300 is an error") << FixtureResponse{300, {}, "choices", 0} << false << QString() << 300;
    QTest::newRow("404 is an error") << FixtureResponse{404, {}, "Not here", 0} << false << QString() << 404;
    QTest::newRow("503 is an error") << FixtureResponse{503, {}, "busy", 0} << false << QString() << 503;
    // A 302 with no Location header is an error with code 302.
    QTest::newRow("redirect without a target")
        << FixtureResponse{302, {}, "gone", 0} << false << QString() << 302;
    // The redirect is followed to /b and its body becomes the data; /answer itself is still
    // requested only once.
    QTest::newRow("redirect is followed")
        << FixtureResponse{302, {{"Location", "/b"}}, "moved", 0} << true << u"page b"_s << 0;
    // The error code comes from the answer at the redirect target: 404, not 302.
    QTest::newRow("redirect to a missing page")
        << FixtureResponse{302, {{"Location", "/missing"}}, "moved", 0} << false << QString() << 404;
    // An empty body counts as neither data nor an error, whatever the status.
    QTest::newRow("empty 200 page: no data, no event")
        << FixtureResponse{200, {}, {}, 0} << false << QString() << 0;
    QTest::newRow("204: no data, no event") << FixtureResponse{204, {}, {}, 0} << false << QString() << 0;
}

void WebDataTest::answerDecidesData()
{
    QFETCH(FixtureResponse, response);
    QFETCH(bool, success);
    QFETCH(QString, data);
    QFETCH(int, errcode);

    m_server->addRoute(u"/answer"_s, response);
    TWebDataItem* item = addItem(u"/answer"_s);
    const PassEvents events = runPass(*m_collector);

    // Exactly one request reaches /answer in every row, redirects included.
    QCOMPARE(m_server->requestCount(u"/answer"_s), 1);
    QCOMPARE(item->Success(), success);
    QCOMPARE(item->Data(), data);
    // FullPageCode equals Data in every row, including the empty ones.
    QCOMPARE(item->FullPageCode(), data);
    if (success)
        QCOMPARE(events.data, (QList<std::pair<int, QString>>{{0, data}}));
    else
        QVERIFY(events.data.isEmpty());
    // An errcode of 0 means the pass raised no error event.
    QCOMPARE(events.errors, (errcode == 0 ? ItemErrors{} : ItemErrors{{0, errcode}}));
}

void WebDataTest::pageBytesBecomeCharacters()
{
    // Every byte value, several times over: well past one 4096-byte chunk and not a multiple of it. The
    // server's charset must not be applied.
    QByteArray body;
    // 20 rounds of 256 bytes plus "end" make 5123 bytes: more than one 4096-byte chunk, and not a
    // multiple of it.
    for (int round = 0; round < 20; ++round) {
        for (int value = 0; value < 256; ++value)
            body.append(char(value));
    }
    body.append("end");
    // The utf-8 charset header must not be applied: bytes 0x80 to 0xFF on their own would come out
    // changed if it were.
    m_server->addRoute(u"/bytes"_s, {200, {{"Content-Type", "text/html; charset=utf-8"}}, body, 0});
    TWebDataItem* item = addItem(u"/bytes"_s);

    const PassEvents events = runPass(*m_collector);

    QVERIFY(item->Success());
    QCOMPARE(events.data.size(), 1);
    const QString text = events.data.first().second;
    // The same length shows each byte became exactly one character.
    QCOMPARE(text.size(), body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        // Each character's code must equal its byte's value, so byte 0xE9, for example, becomes
        // U+00E9.
        if (text.at(i).unicode() != uchar(body.at(i)))
            QFAIL(qPrintable(u"character %1 is U+%2, byte was 0x%3"_s.arg(i)
                                 .arg(int(text.at(i).unicode()), 4, 16, QChar(u'0'))
                                 .arg(int(uchar(body.at(i))), 2, 16, QChar(u'0'))));
    }
    // mid(0x80, 0x80) is characters 128 to 255 of the first round, which must run from U+0080 to
    // U+00FF.
    QCOMPARE(text.mid(0x80, 0x80).front(), QChar(0x80));
    QCOMPARE(text.mid(0x80, 0x80).back(), QChar(0xFF));
    QCOMPARE(item->Data(), text);
    QCOMPARE(item->FullPageCode(), text);
}

void WebDataTest::failedFetchDropsEarlierText()
{
    m_server->addRoute(u"/changing"_s, {200, {}, "first answer", 0});
    TWebDataItem* item = addItem(u"/changing"_s);
    runPass(*m_collector);
    QCOMPARE(item->Data(), u"first answer"_s);

    // Adding the route again replaces its answer, so the second pass gets a 404.
    m_server->addRoute(u"/changing"_s, {404, {}, "gone", 0});
    const PassEvents events = runPass(*m_collector);
    QCOMPARE(events.errors, (ItemErrors{{0, 404}}));
    QVERIFY(!item->Success());
    // The failed pass clears the earlier text; nothing is kept from the first pass.
    QCOMPARE(item->Data(), QString());
    QCOMPARE(item->FullPageCode(), QString());
}

void WebDataTest::itemsInARowShareADownload_data()
{
    // Items by path; a leading "-" makes the item disabled.
    QTest::addColumn<QStringList>("items");
    // The paths the server saw, in order.
    QTest::addColumn<QStringList>("requested");
    // The indices of the items that got an OnData event.
    QTest::addColumn<QList<int>>("itemsWithData");

    // Two items in a row with the same address share one request, and both get the data.
    QTest::newRow("same address twice")
        << QStringList{u"/a"_s, u"/a"_s} << QStringList{u"/a"_s} << QList<int>{0, 1};
    // A disabled item between the two does not break the run: it gets no data, and the third item
    // still shares the first item's download.
    QTest::newRow("across a disabled item")
        << QStringList{u"/a"_s, u"-/a"_s, u"/a"_s} << QStringList{u"/a"_s} << QList<int>{0, 2};
    // Only neighbouring items share a download, so /a is fetched again after /b.
    QTest::newRow("not in a row") << QStringList{u"/a"_s, u"/b"_s, u"/a"_s}
                                  << QStringList{u"/a"_s, u"/b"_s, u"/a"_s} << QList<int>{0, 1, 2};
    // Failed downloads are not shared: each /missing item sends its own request.
    QTest::newRow("a failed download is tried again")
        << QStringList{u"/missing"_s, u"/missing"_s, u"/c"_s}
        << QStringList{u"/missing"_s, u"/missing"_s, u"/c"_s} << QList<int>{2};
}

void WebDataTest::itemsInARowShareADownload()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, requested);
    QFETCH(QList<int>, itemsWithData);

    for (const QString& path : std::as_const(items)) {
        const bool disabled = path.startsWith(u'-');
        addItem(disabled ? path.mid(1) : path)->setEnable(!disabled);
    }
    const PassEvents events = runPass(*m_collector);

    QCOMPARE(m_server->requestedPaths(), requested);
    QList<int> withData;
    for (const auto& [index, text] : events.data) {
        withData.append(index);
        const TWebDataItem* item = m_collector->WebDataCollection().Items(index);
        // The URL's last character is a, b or c, so the expected text is for example "page a".
        QCOMPARE(text, u"page "_s + item->URL().back());
        QCOMPARE(item->Data(), text);
    }
    QCOMPARE(withData, itemsWithData);
    // Success is true for exactly the listed items and false for every other item, disabled ones
    // included.
    for (int i = 0; i < m_collector->WebDataCollection().Count(); ++i)
        QCOMPARE(m_collector->WebDataCollection().Items(i)->Success(), itemsWithData.contains(i));
}

void WebDataTest::disabledOnlyItem()
{
    TWebDataItem* item = addItem(u"/a"_s);
    runPass(*m_collector);
    QVERIFY(item->Success());

    item->setEnable(false);
    // The request log is cleared so that the checks below cover the second pass only.
    m_server->clearRequests();
    const PassEvents events = runPass(*m_collector);

    // The pass resets Success to false for the disabled item, even though it fetches nothing.
    QVERIFY(!item->Success());
    QVERIFY(events.data.isEmpty());
    QVERIFY(events.errors.isEmpty());
    QVERIFY(m_server->requests().isEmpty());
    QVERIFY(leftTemporaryFiles().isEmpty());
}

void WebDataTest::requestAsksServerForFreshCopy_data()
{
    // An empty agent means setAgent is not called, so the collector keeps its own User-Agent.
    QTest::addColumn<QString>("agent"); // empty: left as constructed
    QTest::addColumn<QByteArray>("userAgent");

    QTest::newRow("default agent") << QString() << QByteArray("WebData");
    QTest::newRow("agent of the owner") << u"Harvexa check 1.6"_s << QByteArray("Harvexa check 1.6");
}

void WebDataTest::requestAsksServerForFreshCopy()
{
    QFETCH(QString, agent);
    QFETCH(QByteArray, userAgent);

    if (!agent.isEmpty())
        m_collector->setAgent(agent);
    addItem(u"/a"_s);
    runPass(*m_collector);

    QCOMPARE(m_server->requests().size(), 1);
    const hvx::test::FixtureRequest request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("User-Agent"), userAgent);
    // Checked with contains because Cache-Control may carry more than one directive.
    QVERIFY2(request.header("Cache-Control").contains("no-cache"),
             request.header("Cache-Control").constData());
    QCOMPARE(request.header("Pragma"), QByteArray("no-cache"));
}

void WebDataTest::temporaryFiles_data()
{
    // Items by path; "!" after the path: AutoDelete false; a leading "-": disabled.
    QTest::addColumn<QStringList>("items");
    // The items whose file is still there after the pass.
    QTest::addColumn<QList<int>>("kept");

    // Rows without "!" set AutoDelete to true, and then no file is left after the pass.
    QTest::newRow("defaults leave nothing") << QStringList{u"/a"_s, u"/b"_s, u"/b"_s} << QList<int>{};
    QTest::newRow("AutoDelete false keeps the file") << QStringList{u"/a!"_s} << QList<int>{0};
    QTest::newRow("kept first, deleted second") << QStringList{u"/a!"_s, u"/b"_s} << QList<int>{0};
    QTest::newRow("deleted first, kept second") << QStringList{u"/a"_s, u"/b!"_s} << QList<int>{1};
    // /a! and /a share one download and one file, which follows the last item's AutoDelete: here
    // it is deleted.
    QTest::newRow("a shared download follows its last item: deleted")
        << QStringList{u"/a!"_s, u"/a"_s} << QList<int>{};
    QTest::newRow("a shared download follows its last item: kept")
        << QStringList{u"/a"_s, u"/a!"_s} << QList<int>{0, 1};
    // A disabled last item's AutoDelete false has no effect on the file of the item before it.
    QTest::newRow("a disabled last item does not keep the file before it")
        << QStringList{u"/a"_s, u"/b"_s, u"-/c!"_s} << QList<int>{};
    // The failed /missing download also gets a file, and it is removed.
    QTest::newRow("failed downloads have files too") << QStringList{u"/missing"_s, u"/a"_s} << QList<int>{};
}

void WebDataTest::temporaryFiles()
{
    QFETCH(QStringList, items);
    QFETCH(QList<int>, kept);

    for (QString path : std::as_const(items)) {
        const bool disabled = path.startsWith(u'-');
        const bool keep = path.endsWith(u'!');
        // Strips the marks. For example, "-/c!" has size 4, so mid(1, 4 - 1 - 1) gives "/c".
        path = path.mid(disabled ? 1 : 0, path.size() - (disabled ? 1 : 0) - (keep ? 1 : 0));
        TWebDataItem* item = addItem(path);
        item->setEnable(!disabled);
        item->setAutoDelete(!keep);
    }

    // While the pass runs, each item with data has its empty file in the temporary folder.
    QStringList checked;
    // The handler runs during the pass, at each OnData event. It records the item's file only if
    // it exists, is empty, starts with "WD" and sits directly in the temporary folder.
    connect(m_collector.get(), &TWebData::OnData, this,
            [this, &checked](TWebData*, int iItem, const QString&) {
                const QFileInfo file(m_collector->WebDataCollection().Items(iItem)->FileName());
                if (file.exists() && file.size() == 0 && file.fileName().startsWith(u"WD"_s) &&
                    file.absolutePath() == QFileInfo(QDir::tempPath()).absoluteFilePath())
                    checked.append(file.absoluteFilePath());
            });
    const PassEvents events = runPass(*m_collector);
    // Every OnData event found a matching file.
    QCOMPARE(checked.size(), events.data.size());
    // A non-empty list shows the handler really ran.
    QVERIFY(!checked.isEmpty());

    QStringList expected;
    for (int i : std::as_const(kept))
        expected.append(QFileInfo(m_collector->WebDataCollection().Items(i)->FileName()).absoluteFilePath());
    // Items that shared a download name the same file, so duplicates are removed before comparing.
    expected.removeDuplicates();
    expected.sort();
    QStringList left = leftTemporaryFiles();
    left.sort();
    QCOMPARE(left, expected);
}

void WebDataTest::addressCannotBeOpened_data()
{
    QTest::addColumn<QString>("address");

    // These are three addresses that cannot be opened: a closed port, an unknown scheme and a
    // missing local file.
    QTest::newRow("closed port") << closedPortAddress().toString();
    QTest::newRow("unknown scheme") << u"nosuch://127.0.0.1/version.txt"_s;
    QTest::newRow("missing file")
        << QUrl::fromLocalFile(QDir::tempPath() + u"/no-such-page.html"_s).toString();
}

void WebDataTest::addressCannotBeOpened()
{
    QFETCH(QString, address);
    QVERIFY(!address.isEmpty());

    // The address that cannot be opened is item 0; the server's /a follows as item 1.
    TWebDataItem* item = m_collector->WebDataCollection().Add();
    item->setURL(address);
    addItem(u"/a"_s);
    const PassEvents events = runPass(*m_collector);

    // Failures that carry no HTTP status report code -1.
    QCOMPARE(events.errors, (ItemErrors{{0, -1}}));
    QVERIFY(!item->Success());
    QCOMPARE(item->Data(), QString());
    // The pass goes on with the next item.
    QCOMPARE(events.data, (QList<std::pair<int, QString>>{{1, u"page a"_s}}));
    // No file is left over, neither from the failed item nor from the good one.
    QVERIFY(leftTemporaryFiles().isEmpty());
}

void WebDataTest::fileAddressIsRead()
{
    // Without an HTTP status a file that opens is a page like any other.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile page(folder.filePath(u"version.txt"_s));
    QVERIFY(page.open(QIODevice::WriteOnly));
    // This writes plain bytes ending in 0xE9, which has no meaning as UTF-8 on its own.
    page.write("20240102\xe9");
    page.close();

    TWebDataItem* item = m_collector->WebDataCollection().Add();
    item->setURL(QUrl::fromLocalFile(page.fileName()).toString());
    const PassEvents events = runPass(*m_collector);

    QVERIFY(events.errors.isEmpty());
    QVERIFY(item->Success());
    // Byte 0xE9 becomes U+00E9, the same byte-to-character mapping the server pages get.
    QCOMPARE(item->Data(), u"20240102\u00e9"_s);
}

void WebDataTest::timeOut_data()
{
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("success");

    // The time-out is in seconds, as the elapsed-time check below shows: 1 allows about 1000 ms.
    QTest::newRow("silent server given up after 1 s") << 1 << 60000 << false;
    // A 1200 ms delay falls within a 3-second time-out.
    QTest::newRow("slow answer within the time-out") << 3 << 1200 << true;
    // A time-out of 0 means the collector waits for the answer however long it takes.
    QTest::newRow("no time-out waits for a slow answer") << 0 << 1200 << true;
}

void WebDataTest::timeOut()
{
    QFETCH(int, timeOut);
    QFETCH(int, delayMs);
    QFETCH(bool, success);

    m_server->addRoute(u"/slow"_s, {200, {}, "late page", delayMs});
    m_collector->setTimeOut(timeOut);
    TWebDataItem* item = addItem(u"/slow"_s);

    QElapsedTimer clock;
    clock.start();
    const PassEvents events = runPass(*m_collector);
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(item->Success(), success);
    if (success) {
        QCOMPARE(item->Data(), u"late page"_s);
        // The answer cannot come before its delay; 50 ms of slack allows for timer rounding.
        QVERIFY2(elapsed >= delayMs - 50, qPrintable(QString::number(elapsed)));
    } else {
        QCOMPARE(events.errors, (ItemErrors{{0, -1}}));
        // Coarse timers may fire up to 5 % early.
        QVERIFY2(elapsed >= timeOut * 900 && elapsed < timeOut * 1000 + 3000,
                 qPrintable(QString::number(elapsed)));
    }
}

void WebDataTest::collectorDestroyedByHandler()
{
    addItem(u"/a"_s);
    addItem(u"/b"_s);
    // Ownership leaves the unique_ptr so that cleanup() does not delete the collector a second
    // time. The QPointer turns null once the collector is deleted.
    QPointer<TWebData> collector(m_collector.release());
    int dataEvents = 0;
    connect(collector.data(), &TWebData::OnData, this, [&collector, &dataEvents] {
        ++dataEvents;
        // The collector is deleted from inside its own OnData handler, while CollectData is still
        // running.
        delete collector.data();
    });

    collector->CollectData();

    QVERIFY(collector.isNull());
    QCOMPARE(dataEvents, 1);
    // The pass stops after the first item: /b is never requested, and CollectData returns without
    // touching the deleted collector.
    QCOMPARE(m_server->requestedPaths(), QStringList{u"/a"_s});
    QVERIFY(leftTemporaryFiles().isEmpty());
}

void WebDataTest::collectorDestroyedWhileWaiting()
{
    m_server->addRoute(u"/slow"_s, {200, {}, "late page", 60000});
    addItem(u"/slow"_s);
    addItem(u"/a"_s);
    QPointer<TWebData> collector(m_collector.release());
    int events = 0;
    connect(collector.data(), &TWebData::OnData, this, [&events] { ++events; });
    connect(collector.data(), &TWebData::OnCollectError, this, [&events] { ++events; });
    // The collector is deleted 300 ms in, while CollectData is waiting on /slow's minute-long
    // answer.
    QTimer::singleShot(300, this, [&collector] { delete collector.data(); });

    QElapsedTimer clock;
    clock.start();
    collector->CollectData();

    QVERIFY(collector.isNull());
    // Returning within 5 s shows the wait ended when the collector was deleted, not when the
    // answer came.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    // Neither a data event nor an error event is raised for either item.
    QCOMPARE(events, 0);
    QCOMPARE(m_server->requestedPaths(), QStringList{u"/slow"_s});
    QVERIFY(leftTemporaryFiles().isEmpty());
}

void WebDataTest::itemsRemovedByHandler()
{
    addItem(u"/missing"_s);
    addItem(u"/a"_s);
    connect(m_collector.get(), &TWebData::OnCollectError, this,
            [this] { m_collector->WebDataCollection().Clear(); });

    const PassEvents events = runPass(*m_collector);

    QCOMPARE(events.errors, (ItemErrors{{0, 404}}));
    QVERIFY(events.data.isEmpty());
    // The pass stops once the collection is empty: /a is never requested, and there is no data
    // event.
    QCOMPARE(m_server->requestedPaths(), QStringList{u"/missing"_s});
    QCOMPARE(m_collector->WebDataCollection().Count(), 0);
    QVERIFY(leftTemporaryFiles().isEmpty());
}

void WebDataTest::passStartedInsideAPassIsRefused()
{
    addItem(u"/a"_s);
    addItem(u"/b"_s);
    // Each OnData handler calls CollectData again while the outer pass is still running.
    connect(m_collector.get(), &TWebData::OnData, this, [this] { m_collector->CollectData(); });

    const PassEvents events = runPass(*m_collector);

    QCOMPARE(events.data.size(), 2);
    // Each path is requested once and there are two data events, so the inner calls started no
    // second pass.
    QCOMPARE(m_server->requestedPaths(), (QStringList{u"/a"_s, u"/b"_s}));
}

int main(int argc, char** argv)
{
    // The passes' temporary files go to a folder of this test's own, so that the check for left-over
    // files sees only what these passes made.
    QTemporaryDir ownTemporaryFolder(QDir::tempPath() + u"/tst_webdata-XXXXXX"_s);
    if (!ownTemporaryFolder.isValid())
        return 1;
    // On Unix, QDir::tempPath reads TMPDIR, so the collector's files and leftTemporaryFiles both
    // use this folder. initTestCase checks that this took effect.
    qputenv("TMPDIR", QFile::encodeName(ownTemporaryFolder.path()));

    QCoreApplication app(argc, argv);
    WebDataTest test;
    // qExec runs the private slots in order, with init() before and cleanup() after each test
    // function and data row.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webdata.moc"
