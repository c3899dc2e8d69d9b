/*
 * Implements the engine interface over a live QWebEnginePage by reading the page once into a
 * shared snapshot. read() sends a read plan to the page helper's open() and parses its compact
 * text answer into each element's tag, class, subtree extent and namespace flag, plus the values
 * the plan asked for up front. LiveElement, LiveCollection and LiveLinkView are thin handles
 * holding an index into that snapshot. A value not taken along is fetched on first use through the
 * helper's read(), batched over like elements, while click() and readyState() go to the page on
 * every call.
 */
#include "WebEngineHtmlEngine.h"

#include <browser/JavaScriptCall.h>
// Only the listing classes, a constant: the live engine reads up front what the extraction will ask.
#include <extract/ListingText.h>
#include <extract/NextPage.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWebEnginePage>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// Every malformed or short answer from the page ends here as one EngineError.
[[noreturn]] void throwIncompleteAnswer()
{
    throw EngineError(u"The page gave an incomplete answer"_s);
}

// Takes apart the text of the page's answer to open() (dom.js, AnswerWriter): integers written as
// "123," and strings as their length in UTF-16 units, ':' and the string. Throws EngineError where the
// text does not hold what is read next.
class AnswerReader {
public:
    // Only a reference is kept, so the answer text must outlive the reader.
    explicit AnswerReader(const QString& text) : m_text(text) {}

    int integer() { return numberBefore(u','); }

    // For example "5:hello" yields "hello"; a length beyond the remaining text throws instead of
    // returning a short string.
    QString string()
    {
        const int length = numberBefore(u':');
        if (length < 0 || length > m_text.size() - m_position)
            throwIncompleteAnswer();
        const QString value = m_text.mid(m_position, length);
        m_position += length;
        return value;
    }

    // A count that the rest of the answer can hold, at most `limit` when one is given.
    int count(int limit = -1)
    {
        const int value = integer();
        if (value < 0 || value > m_text.size() - m_position || (limit >= 0 && value > limit))
            throwIncompleteAnswer();
        return value;
    }

    // Expects the count to equal `expected` and then that many integers, e.g. "3,4,0,9," with
    // expected 3 gives {4, 0, 9}.
    std::vector<int> integers(int expected)
    {
        if (count() != expected)
            throwIncompleteAnswer();
        std::vector<int> values(static_cast<size_t>(expected));
        for (int& value : values)
            value = integer();
        return values;
    }

    char16_t marker()
    {
        if (m_position >= m_text.size())
            throwIncompleteAnswer();
        return m_text.at(m_position++).unicode();
    }

    // Callers check this after their last read so that trailing text is rejected.
    bool atEnd() const { return m_position == m_text.size(); }

private:
    // For example "-12," sets negative, accumulates 12, consumes the ',' and returns -12. The
    // check inside the loop stops accumulation before it can overflow, and the one after catches
    // the last digit. "," and "-," fail for having no digits, and text without the terminator
    // fails at the end.
    int numberBefore(char16_t end)
    {
        bool negative = false;
        if (m_position < m_text.size() && m_text.at(m_position) == u'-') {
            negative = true;
            ++m_position;
        }
        qint64 value = 0;
        qsizetype digits = 0;
        for (; m_position < m_text.size(); ++m_position, ++digits) {
            const char16_t c = m_text.at(m_position).unicode();
            if (c == end)
                break;
            if (c < u'0' || c > u'9' || value > std::numeric_limits<int>::max())
                throwIncompleteAnswer();
            value = value * 10 + (c - u'0');
        }
        if (digits == 0 || m_position == m_text.size() || value > std::numeric_limits<int>::max())
            throwIncompleteAnswer();
        ++m_position;
        return int(negative ? -value : value);
    }

    const QString& m_text;
    qsizetype m_position = 0;
};

// Only a to z change; every other UTF-16 unit is returned as is.
char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// getElementsByTagName's test: an HTML element's name matches whatever the ASCII case, any other
// element's (SVG, MathML) only as written.
bool tagNameMatches(const QString& tagName, bool foreign, QStringView wanted)
{
    // "*" matches every element, foreign ones included.
    if (wanted == u"*")
        return true;
    if (foreign)
        return tagName == wanted;
    // Folding is per UTF-16 unit and ASCII-only, so differing lengths can never match.
    if (tagName.size() != wanted.size())
        return false;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (asciiUpper(tagName.at(i).unicode()) != asciiUpper(wanted.at(i).unicode()))
            return false;
    }
    return true;
}

} // namespace

// The document as the page described it in one answer; see dom.js, open().
struct WebEngineHtmlDocument::Snapshot {
    using Values = std::vector<std::optional<QString>>;

    // QPointer, so a destroyed page reads as null instead of dangling.
    QPointer<QWebEnginePage> page;
    // The page's handle for this snapshot, sent with read() and click(); load() requires it to be
    // positive.
    int id = 0;
    // Index of the body element, or -1 when the page had none.
    int body = -1;
    // One entry per element in document order; its length is size() and bounds every index.
    QStringList tags;
    QStringList classes;
    // One past the last element inside each element: its descendants are the elements between.
    std::vector<int> ends;
    // Outside the HTML namespace (SVG, MathML).
    std::vector<bool> foreign;
    // By the helper's property name; a value that the read did not take along is asked of the page.
    QHash<QString, Values> properties;
    // The read's link test and, for each link, whether it passed.
    std::optional<LinkTest> linkTest;
    std::vector<bool> linkPassed;

    int size() const { return int(tags.size()); }

    QVariant call(const QString& function, const QJsonArray& arguments) const
    {
        return CallPageHelper(page.data(), function, arguments);
    }

    // After fetchLikeElements the entry for `index` is always filled, because `index` itself is
    // unfetched and shares its own tag and class.
    QString property(int index, const QString& name)
    {
        Values& values = valuesOf(name);
        if (!values[size_t(index)])
            fetchLikeElements(index, name, values);
        return *values[size_t(index)];
    }

    Values& valuesOf(const QString& name)
    {
        // operator[] inserts an empty vector for a new name; it is sized to the element count on
        // first use so any element index is in range.
        Values& values = properties[name];
        if (values.empty())
            values.resize(size_t(size()));
        return values;
    }

    // Callers read the same property of like elements (every listing's phone, every link's text), so
    // one call fetches it for every element of the same tag and class as `index`.
    void fetchLikeElements(int index, const QString& name, Values& values)
    {
        // For example, asking innerText of one of twenty DIVs of the same class sends all twenty
        // unfetched indices in a single call.
        QJsonArray indices;
        for (int i = 0; i < size(); ++i) {
            if (!values[size_t(i)] && tags.at(i) == tags.at(index) && classes.at(i) == classes.at(index))
                indices.append(i);
        }
        // The answer must be a count equal to the number of indices, then one string for each, in
        // the order sent.
        const QVariant answer = call(u"read"_s, {id, indices, name});
        if (answer.typeId() != QMetaType::QString)
            throwIncompleteAnswer();
        const QString text = answer.toString();
        AnswerReader reader(text);
        if (reader.count() != indices.size())
            throwIncompleteAnswer();
        for (qsizetype i = 0; i < indices.size(); ++i)
            values[size_t(indices.at(i).toInt())] = reader.string();
        if (!reader.atEnd())
            throwIncompleteAnswer();
    }

    // The link test's answer when the read took it along for this element and question.
    std::optional<bool> linkTestAnswer(int index, QStringView text, QStringView needle) const
    {
        // Only links, and only when the question is exactly the one the page tested; anything else
        // returns nullopt so the caller runs the generic test.
        if (!linkTest || tags.at(index) != u"A" || text != linkTest->text || needle != linkTest->markupNeedle)
            return std::nullopt;
        return linkPassed[size_t(index)];
    }

    std::vector<int> descendants(int index, QStringView tagName) const
    {
        std::vector<int> found;
        // With ends[3] == 7, element 3's descendants are elements 4, 5 and 6.
        for (int i = index + 1; i < ends[size_t(index)]; ++i) {
            if (tagNameMatches(tags.at(i), foreign[size_t(i)], tagName))
                found.push_back(i);
        }
        return found;
    }

    // Takes the page's answer apart; throws EngineError when a part is missing or out of place.
    void load(const QString& answer)
    {
        AnswerReader reader(answer);
        // The answer's order is fixed: id, body, element count, the element tables, then the
        // planned values, with nothing after.
        id = reader.integer();
        body = reader.integer();
        const int count = reader.count();
        // body may be -1 for no body, otherwise it must name one of the elements.
        if (id <= 0 || body < -1 || body >= count)
            throwIncompleteAnswer();
        loadElements(reader, count);
        loadPlannedValues(reader);
        if (!reader.atEnd())
            throwIncompleteAnswer();
    }

    // Tags and classes come as numbers into a table of the distinct names, which the elements share.
    void loadElements(AnswerReader& reader, int count)
    {
        QStringList names(reader.count());
        for (QString& name : names)
            name = reader.string();
        const auto named = [&](int number) {
            if (number < 0 || number >= names.size())
                throwIncompleteAnswer();
            return names.at(number);
        };
        tags.reserve(count);
        for (const int number : reader.integers(count))
            tags.append(named(number));
        classes.reserve(count);
        for (const int number : reader.integers(count))
            classes.append(named(number));
        ends = reader.integers(count);
        for (int i = 0; i < count; ++i) {
            // Each element's range must start after it and stay within the list, which keeps
            // descendants() inside every per-element vector.
            if (ends[size_t(i)] <= i || ends[size_t(i)] > count)
                throwIncompleteAnswer();
        }
        foreign.assign(size_t(count), false);
        // A count of foreign elements, at most the element count, followed by their indices.
        for (int n = reader.count(count); n > 0; --n)
            foreign[size_t(checkedIndex(reader.integer()))] = true;
    }

    void loadPlannedValues(AnswerReader& reader)
    {
        // Planned hrefs are accepted only for A elements, the only ones that offer a link view.
        Values& hrefValues = valuesOf(u"href"_s);
        for (int n = reader.count(size()); n > 0; --n) {
            const int index = checkedIndex(reader.integer());
            if (tags.at(index) != u"A")
                throwIncompleteAnswer();
            hrefValues[size_t(index)] = reader.string();
        }
        Values& textValues = valuesOf(u"innerText"_s);
        for (int n = reader.count(size()); n > 0; --n) {
            const int index = checkedIndex(reader.integer());
            textValues[size_t(index)] = reader.string();
        }
        Values& markupValues = valuesOf(u"outerHTML"_s);
        for (int n = reader.count(size()); n > 0; --n) {
            const int index = checkedIndex(reader.integer());
            // A markup may point into an earlier one, so markups must be stored in the order they
            // arrive.
            markupValues[size_t(index)] = markupOf(reader, markupValues);
        }
        // Listed indices passed the link test; every other element reads as false, so an unlisted
        // link is a tested failure rather than an unknown.
        linkPassed.assign(size_t(size()), false);
        for (int n = reader.count(size()); n > 0; --n)
            linkPassed[size_t(checkedIndex(reader.integer()))] = true;
    }

    // A markup is sent as text ("s"), or as a part ("p") of the markup of an element that encloses
    // it, read before it: that element, the offset and the length.
    static QString markupOf(AnswerReader& reader, const Values& markupValues)
    {
        // For example "s5:<br/>" is a markup sent in full, and "p2,10,4," is the 4 characters at
        // offset 10 of element 2's markup.
        const char16_t kind = reader.marker();
        if (kind == u's')
            return reader.string();
        if (kind != u'p')
            throwIncompleteAnswer();
        const int outer = reader.integer();
        const int offset = reader.integer();
        const int length = reader.integer();
        // The enclosing markup must already have been read, i.e. sent earlier in the answer.
        if (outer < 0 || size_t(outer) >= markupValues.size() || !markupValues[size_t(outer)])
            throwIncompleteAnswer();
        const QString& outerMarkup = *markupValues[size_t(outer)];
        // Written as offset > size - length so that offset + length cannot overflow.
        if (offset < 0 || length < 0 || offset > outerMarkup.size() - length)
            throwIncompleteAnswer();
        return outerMarkup.mid(offset, length);
    }

    int checkedIndex(int index) const
    {
        if (index < 0 || index >= size())
            throwIncompleteAnswer();
        return index;
    }
};

namespace {

using Snapshot = WebEngineHtmlDocument::Snapshot;

// The href comes from the snapshot, planned by the read or fetched on first use.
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

// A fixed list of snapshot indices; holding the snapshot keeps it alive as long as the collection.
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

    // Tag and class are always in the snapshot, so these never call the page.
    QString className() override { return m_snapshot->classes.at(m_index); }
    QString tagName() override { return m_snapshot->tags.at(m_index); }
    QString innerText() override { return m_snapshot->property(m_index, u"innerText"_s); }
    QString outerHTML() override { return m_snapshot->property(m_index, u"outerHTML"_s); }
    // The planned answer saves calls to the page for the link test that the read already ran.
    bool innerTextIsOrOuterHtmlContains(QStringView text, QStringView needle) override
    {
        if (const std::optional<bool> answer = m_snapshot->linkTestAnswer(m_index, text, needle))
            return *answer;
        return HtmlElement::innerTextIsOrOuterHtmlContains(text, needle);
    }
    // Acts on the live page; the snapshot is not updated afterwards.
    void click() override { m_snapshot->call(u"click"_s, {m_snapshot->id, m_index}); }

    std::unique_ptr<HtmlElementCollection> getElementsByTagName(QStringView tagName) override
    {
        // Found from the snapshot's ends and tag tables alone, without calling the page.
        return std::make_unique<LiveCollection>(m_snapshot, m_snapshot->descendants(m_index, tagName));
    }

    std::unique_ptr<HtmlLinkView> queryLink() override
    {
        // Only elements whose tag is exactly "A" give a link view; any other element returns
        // nullptr.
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
    // An out-of-range index throws EngineError naming the index and the collection's length.
    if (index < 0 || size_t(index) >= m_indices.size())
        throw EngineError(u"No element at index %1 of %2"_s.arg(index).arg(m_indices.size()));
    return std::make_unique<LiveElement>(m_snapshot, m_indices[size_t(index)]);
}

} // namespace

// Plans the values a result page's extraction reads: text of the listing classes other than those
// without text, plus TITLE; markup of the markup classes; and the next-link test.
DocumentReadPlan DocumentReadPlan::resultPage()
{
    DocumentReadPlan plan;
    for (const QStringView className : ListingClassNames) {
        if (std::find(ListingClassNamesWithoutText.begin(), ListingClassNamesWithoutText.end(), className) ==
            ListingClassNamesWithoutText.end())
            plan.text.classNames.append(className.toString());
    }
    plan.text.tagNames = {u"TITLE"_s};
    for (const QStringView className : ListingMarkupClassNames)
        plan.markup.classNames.append(className.toString());
    plan.linkTest = LinkTest{NextLinkText.toString(), NextLinkArrow.toString()};
    return plan;
}

// Takes every element along instead of a selection.
DocumentReadPlan DocumentReadPlan::allElements()
{
    DocumentReadPlan plan;
    plan.everyElement = true;
    return plan;
}

namespace {

// Sent to the page as {"classes": [...], "tags": [...]}.
QJsonObject selectionArgument(const ElementSelection& selection)
{
    return {{u"classes"_s, QJsonArray::fromStringList(selection.classNames)},
            {u"tags"_s, QJsonArray::fromStringList(selection.tagNames)}};
}

QJsonObject planArgument(const DocumentReadPlan& plan)
{
    QJsonObject argument{{u"every"_s, plan.everyElement},
                         {u"text"_s, selectionArgument(plan.text)},
                         {u"markup"_s, selectionArgument(plan.markup)}};
    // The "link" key is sent only when the plan has a link test.
    if (plan.linkTest)
        argument.insert(u"link"_s, QJsonObject{{u"text"_s, plan.linkTest->text},
                                               {u"needle"_s, plan.linkTest->markupNeedle}});
    return argument;
}

} // namespace

std::unique_ptr<WebEngineHtmlDocument> WebEngineHtmlDocument::read(QWebEnginePage* page,
                                                                   const DocumentReadPlan& plan)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->page = page;
    // The same test the page runs is kept, so linkTestAnswer answers only that exact question.
    snapshot->linkTest = plan.linkTest;
    // A non-string answer or one that load() cannot take apart throws EngineError, and no document
    // is returned.
    const QVariant answer = snapshot->call(u"open"_s, {planArgument(plan)});
    if (answer.typeId() != QMetaType::QString)
        throwIncompleteAnswer();
    snapshot->load(answer.toString());
    return std::unique_ptr<WebEngineHtmlDocument>(new WebEngineHtmlDocument(std::move(snapshot)));
}

WebEngineHtmlDocument::WebEngineHtmlDocument(std::shared_ptr<Snapshot> snapshot)
    : m_snapshot(std::move(snapshot))
{}

WebEngineHtmlDocument::~WebEngineHtmlDocument() = default;

QString WebEngineHtmlDocument::readyState()
{
    // Asked of the live page on every call rather than kept in the snapshot.
    return m_snapshot->call(u"readyState"_s, {}).toString();
}

std::unique_ptr<HtmlElement> WebEngineHtmlDocument::body()
{
    // nullptr when the page reported no body.
    if (m_snapshot->body < 0)
        return nullptr;
    return std::make_unique<LiveElement>(m_snapshot, m_snapshot->body);
}

std::unique_ptr<HtmlElementCollection> WebEngineHtmlDocument::all()
{
    // Every element, indices 0 to size() - 1 in document order.
    std::vector<int> indices(size_t(m_snapshot->size()));
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = int(i);
    return std::make_unique<LiveCollection>(m_snapshot, std::move(indices));
}

} // namespace hvx
