// The engine conformance suite over the static engine: fixture pages read from disk and parsed with
// their file address.

#include <browser/StaticHtmlEngine.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QUrl>

#include "EngineConformance.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    hvx::test::EngineConformance suite(
        [](const QString& file) -> std::unique_ptr<hvx::HtmlDocument> {
            QFile page(file);
            if (!page.open(QIODevice::ReadOnly))
                return nullptr;
            return hvx::StaticHtmlDocument::parse(page.readAll(), QUrl::fromLocalFile(file));
        },
        hvx::test::EngineKind::Static);
    return QTest::qExec(&suite, argc, argv);
}
