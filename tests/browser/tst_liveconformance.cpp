// The engine conformance suite over the live engine: the same fixture pages loaded into a Qt
// WebEngine page through their file address and read through the page helpers.

#include <browser/WebEngineHtmlEngine.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include <vector>

#include "EngineConformance.h"

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Every page stays open until the suite ends: the documents read from it need it.
    std::vector<std::unique_ptr<QWebEnginePage>> pages;

    hvx::test::EngineConformance suite(
        [&pages](const QString& file) -> std::unique_ptr<hvx::HtmlDocument> {
            auto page = std::make_unique<QWebEnginePage>();
            QEventLoop loop;
            bool loaded = false;
            QObject::connect(page.get(), &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
                loaded = ok;
                loop.quit();
            });
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            page->load(QUrl::fromLocalFile(file));
            loop.exec();
            if (!loaded)
                return nullptr;
            auto document = hvx::WebEngineHtmlDocument::read(page.get());
            pages.push_back(std::move(page));
            return document;
        },
        hvx::test::EngineKind::WebEngine);
    return QTest::qExec(&suite, argc, argv);
}
