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
            const qsizetype kept = std::min(blockPart, ListingBlockLimit - m_blockLength);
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
    QString take() { return std::move(m_text); }

private:
    QString m_text;
    qsizetype m_blockLength = 0; // units kept of the block being written
};

// Appends the lines of one recognised element to the page text.
void appendLines(PageText& text, QStringView listingClass, HtmlElement& element)
{
    if (listingClass == u"info") {
        text << u"-+" << QStringView(&ListingSeparator, 1) << u"+--+-+- org: "
             << StripLineBreaks(element.innerText()) << CRLF << element.outerHTML() << CRLF;
    } else if (isNameClass(listingClass)) {
        text << listingClass << u"nameH: " << element.outerHTML() << CRLF;
        const QString innerText = element.innerText();
        text << listingClass << u"name: " << innerText << CRLF;
        if (auto link = element.queryLink())
            text << u"YPage: " << link->href() << CRLF;
        text << listingClass << u": " << innerText << CRLF;
    } else if (isMarkupClass(listingClass)) {
        text << listingClass << u": " << element.outerHTML() << CRLF;
    } else if (listingClass == u"track-visit-website") {
        // This element must be a link: anything else fails the whole page.
        text << listingClass << u": " << element.link()->href() << CRLF;
    } else {
        text << listingClass << u": " << element.innerText() << CRLF;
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
    PageText text;
    for (int index = 0; index < length; ++index) {
        const auto element = elements->item(index);
        const QString className = element->className();
        const auto entry = std::find(ListingClassNames.begin(), ListingClassNames.end(), className);
        if (entry != ListingClassNames.end())
            appendLines(text, *entry, *element);
    }
    return text.take();
}

QStringList CutListingBlocks(const QString& pageText)
{
    return pageText.split(ListingSeparator, Qt::KeepEmptyParts);
}

} // namespace hvx
