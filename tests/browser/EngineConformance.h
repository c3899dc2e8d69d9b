#pragma once

// What every engine must give for the pages in tests/fixtures/static/: the values Chromium gives for
// them. Each engine's test builds this class with a factory that loads a page the engine's way and
// runs it with QTest::qExec, so the static engine and the live one answer the same questions.
//
//     hvx::test::EngineConformance suite(
//         [](const QString& file) { return loadWithMyEngine(file); }, hvx::test::EngineKind::Static);
//     return QTest::qExec(&suite, argc, argv);

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace hvx {
class HtmlDocument;
class HtmlElement;
} // namespace hvx

namespace hvx::test {

enum class EngineKind { Static, WebEngine };

class EngineConformance final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EngineConformance)

public:
    // Loads the fixture page at an absolute path; nullptr when it cannot.
    using DocumentFactory = std::function<std::unique_ptr<hvx::HtmlDocument>(const QString& fixtureFile)>;

    EngineConformance(DocumentFactory factory, EngineKind kind, QObject* parent = nullptr);
    ~EngineConformance() override;

    // The absolute path of a page in tests/fixtures/static/.
    static QString fixturePath(const QString& name);

private slots:
    void initTestCase();
    void cleanupTestCase();

    void readyState();
    void body();
    void allInDocumentOrder();
    void descendants_data();
    void descendants();
    void elementsByTagName_data();
    void elementsByTagName();
    void className_data();
    void className();
    void tagName_data();
    void tagName();
    void innerText_data();
    void innerText();
    void outerHTML_data();
    void outerHTML();
    void href_data();
    void href();
    void nonLinks_data();
    void nonLinks();
    void textOrMarkupTest_data();
    void textOrMarkupTest();
    void itemOutOfRange_data();
    void itemOutOfRange();

private:
    // The first element of the page whose class attribute is exactly `className`.
    std::unique_ptr<hvx::HtmlElement> elementWithClass(const QString& className) const;

    DocumentFactory m_factory;
    EngineKind m_kind;
    std::unique_ptr<hvx::HtmlDocument> m_document;
};

} // namespace hvx::test
