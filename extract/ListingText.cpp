#include "ListingText.h"

#include <browser/HtmlEngine.h>
#include <extract/TextHelpers.h>

#include <QString>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr QStringView CRLF = u"\r\n";

bool isNameClass(QStringView c)
{
    return c == u"business-name" || c == u"name" || c == u"n";
}

bool isMarkupClass(QStringView c)
{
    return c == u"features" || c == u"website" || c == u"email";
}

// The page text as its blocks keep it: within a block, units past ListingBlockLimit are dropped as
// they come, while every "§" is kept and starts a block afresh.
class PageText {
public:
    PageText& operator<<(QStringView piece)
    {
        while (!piece.isEmpty()) {
            const qsizetype separator = piece.indexOf(ListingSeparator);
            const qsizetype blockPart = separator < 0 ? piece.size() : separator;
            const qsizetype kept = std::min(blockPart, room());
            m_text.append(piece.first(kept));
            m_blockLength += kept;
            if (separator < 0)
                break;
            m_text.append(ListingSeparator);
            m_blockLength = 0;
            piece = piece.sliced(separator + 1);
        }
        return *this;
    }
    // How many more units the block being written keeps.
    qsizetype room() const { return ListingBlockLimit - m_blockLength; }
    QString take() { return std::move(m_text); }

private:
    QString m_text;
    qsizetype m_blockLength = 0; // units kept of the block being written
};

// The values of one element as far as the page text keeps them. Where no value can hold a "§", a
// value is read only up to the room left in its block: the rest would be dropped anyway. (A "§"
// inside a value would start a block of its own, whose text counts again.)
class ElementValues {
public:
    ElementValues(HtmlElement& element, const PageText& text, bool separatorFree)
        : m_element(element), m_text(text), m_separatorFree(separatorFree)
    {}

    QString innerText()
    {
        return m_separatorFree ? m_element.innerTextPrefix(m_text.room()) : m_element.innerText();
    }
    QString outerHtml()
    {
        return m_separatorFree ? m_element.outerHtmlPrefix(m_text.room()) : m_element.outerHTML();
    }
    // The inner text without line breaks, as long as the room left in the block or whole.
    QString innerTextOnOneLine()
    {
        if (!m_separatorFree)
            return StripLineBreaks(m_element.innerText());
        for (qsizetype wanted = std::max<qsizetype>(m_text.room(), 1);; wanted *= 2) {
            const QString prefix = m_element.innerTextPrefix(wanted);
            QString line = StripLineBreaks(prefix);
            if (line.size() >= m_text.room() || prefix.size() < wanted)
                return line;
        }
    }

private:
    HtmlElement& m_element;
    const PageText& m_text;
    bool m_separatorFree;
};

// Appends the lines of one recognised element to the page text.
void appendLines(PageText& text, QStringView listingClass, ElementValues values, HtmlElement& element)
{
    if (listingClass == u"info") {
        text << u"-+" << QStringView(&ListingSeparator, 1) << u"+--+-+- org: ";
        text << values.innerTextOnOneLine() << CRLF;
        text << values.outerHtml() << CRLF;
    } else if (isNameClass(listingClass)) {
        text << listingClass << u"nameH: ";
        text << values.outerHtml() << CRLF;
        text << listingClass << u"name: ";
        const QString innerText = values.innerText();
        text << innerText << CRLF;
        if (auto link = element.queryLink())
            text << u"YPage: " << link->href() << CRLF;
        text << listingClass << u": " << innerText << CRLF;
    } else if (isMarkupClass(listingClass)) {
        text << listingClass << u": ";
        text << values.outerHtml() << CRLF;
    } else if (listingClass == u"track-visit-website") {
        // This element must be a link: anything else fails the whole page.
        text << listingClass << u": " << element.link()->href() << CRLF;
    } else {
        text << listingClass << u": ";
        text << values.innerText() << CRLF;
    }
}

} // namespace

ExtractionError::ExtractionError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{}

QString ExtractListingText(HtmlDocument* document)
{
    if (!document)
        throw ExtractionError(u"Invalid HTML document"_s);
    const auto body = document->body();
    if (!body)
        throw ExtractionError(u"Can't find <body> element"_s);

    const auto elements = body->getElementsByTagName(u"*");
    const int length = elements->length();
    const bool separatorFree = !document->mayContain(ListingSeparator);
    PageText text;
    for (int index = 0; index < length; ++index) {
        const auto element = elements->item(index);
        const QString className = element->className();
        const auto entry = std::find(ListingClassNames.begin(), ListingClassNames.end(), className);
        if (entry != ListingClassNames.end())
            appendLines(text, *entry, ElementValues(*element, text, separatorFree), *element);
    }
    return text.take();
}

QStringList CutListingBlocks(const QString& pageText)
{
    return pageText.split(ListingSeparator, Qt::KeepEmptyParts);
}

} // namespace hvx
