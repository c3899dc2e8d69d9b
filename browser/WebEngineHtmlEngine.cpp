#include "WebEngineHtmlEngine.h"

#include <browser/JavaScriptCall.h>

#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QWebEnginePage>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace hvx {

// What we know of one document: the element list fixed when it was read, and the property values
// fetched so far.
struct WebEngineHtmlDocument::Snapshot {
    QPointer<QWebEnginePage> page;
    int id = 0;
    QStringList tags;
    QStringList classes;
    int body = -1;
    QHash<QString, std::vector<std::optional<QString>>> properties;

    QVariant call(const QString& function, const QJsonArray& arguments) const
    {
        return CallPageHelper(page.data(), function, arguments);
    }

    QString property(int index, const QString& name)
    {
        auto& values = properties[name];
        if (values.empty())
            values.resize(size_t(tags.size()));
        if (!values[size_t(index)])
            fetchLikeElements(index, name, values);
        return *values[size_t(index)];
    }

    // Fetches the property for every element of the same tag and class as `index` in one call.
    void fetchLikeElements(int index, const QString& name, std::vector<std::optional<QString>>& values)
    {
        QJsonArray indices;
        for (int i = 0; i < tags.size(); ++i) {
            if (!values[size_t(i)] && tags.at(i) == tags.at(index) && classes.at(i) == classes.at(index))
                indices.append(i);
        }
        const QVariantList fetched = call(u"read"_s, {id, indices, name}).toList();
        if (fetched.size() != indices.size())
            throw EngineError(u"The page gave an incomplete answer"_s);
        for (qsizetype i = 0; i < indices.size(); ++i)
            values[size_t(indices.at(i).toInt())] = fetched.at(i).toString();
    }
};

namespace {

using Snapshot = WebEngineHtmlDocument::Snapshot;

class LiveLinkView final : public HtmlLinkView {
public:
    LiveLinkView(std::shared_ptr<Snapshot> snapshot, int index)
        : m_snapshot(std::move(snapshot)), m_index(index)
    {}
    QString href() override { return m_snapshot->property(m_index, u"href"_s); }

private:
    std::shared_ptr<Snapshot> m_snapshot;
    int m_index;
};

class LiveCollection final : public HtmlElementCollection {
public:
    LiveCollection(std::shared_ptr<Snapshot> snapshot, std::vector<int> indices)
        : m_snapshot(std::move(snapshot)), m_indices(std::move(indices))
    {}
    int length() override { return int(m_indices.size()); }
    std::unique_ptr<HtmlElement> item(int index) override;

private:
    std::shared_ptr<Snapshot> m_snapshot;
    std::vector<int> m_indices;
};

class LiveElement final : public HtmlElement {
public:
    LiveElement(std::shared_ptr<Snapshot> snapshot, int index)
        : m_snapshot(std::move(snapshot)), m_index(index)
    {}

    QString className() override { return m_snapshot->classes.at(m_index); }
    QString tagName() override { return m_snapshot->tags.at(m_index); }
    QString innerText() override { return m_snapshot->property(m_index, u"innerText"_s); }
    QString outerHTML() override { return m_snapshot->property(m_index, u"outerHTML"_s); }
    void click() override { m_snapshot->call(u"click"_s, {m_snapshot->id, m_index}); }

    std::unique_ptr<HtmlElementCollection> getElementsByTagName(QStringView tagName) override
    {
        const QVariantList found =
            m_snapshot->call(u"descendants"_s, {m_snapshot->id, m_index, tagName.toString()}).toList();
        std::vector<int> indices;
        indices.reserve(size_t(found.size()));
        for (const QVariant& index : found) {
            // Elements added to the page after it was read are not part of this document.
            if (index.toInt() >= 0)
                indices.push_back(index.toInt());
        }
        return std::make_unique<LiveCollection>(m_snapshot, std::move(indices));
    }

    std::unique_ptr<HtmlLinkView> queryLink() override
    {
        if (tagName() != u"A")
            return nullptr;
        return std::make_unique<LiveLinkView>(m_snapshot, m_index);
    }

private:
    std::shared_ptr<Snapshot> m_snapshot;
    int m_index;
};

std::unique_ptr<HtmlElement> LiveCollection::item(int index)
{
    if (index < 0 || size_t(index) >= m_indices.size())
        throw EngineError(u"No element at index %1 of %2"_s.arg(index).arg(m_indices.size()));
    return std::make_unique<LiveElement>(m_snapshot, m_indices[size_t(index)]);
}

} // namespace

std::unique_ptr<WebEngineHtmlDocument> WebEngineHtmlDocument::read(QWebEnginePage* page)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->page = page;
    const QVariantMap opened = snapshot->call(u"open"_s, {}).toMap();
    snapshot->id = opened.value(u"id"_s).toInt();
    snapshot->tags = opened.value(u"tags"_s).toStringList();
    snapshot->classes = opened.value(u"classes"_s).toStringList();
    snapshot->body = opened.value(u"body"_s).toInt();
    if (snapshot->id <= 0 || snapshot->tags.size() != snapshot->classes.size())
        throw EngineError(u"The page gave an incomplete answer"_s);
    return std::unique_ptr<WebEngineHtmlDocument>(new WebEngineHtmlDocument(std::move(snapshot)));
}

WebEngineHtmlDocument::WebEngineHtmlDocument(std::shared_ptr<Snapshot> snapshot)
    : m_snapshot(std::move(snapshot))
{}

WebEngineHtmlDocument::~WebEngineHtmlDocument() = default;

QString WebEngineHtmlDocument::readyState()
{
    return m_snapshot->call(u"readyState"_s, {}).toString();
}

std::unique_ptr<HtmlElement> WebEngineHtmlDocument::body()
{
    if (m_snapshot->body < 0)
        return nullptr;
    return std::make_unique<LiveElement>(m_snapshot, m_snapshot->body);
}

std::unique_ptr<HtmlElementCollection> WebEngineHtmlDocument::all()
{
    std::vector<int> indices(size_t(m_snapshot->tags.size()));
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = int(i);
    return std::make_unique<LiveCollection>(m_snapshot, std::move(indices));
}

} // namespace hvx
