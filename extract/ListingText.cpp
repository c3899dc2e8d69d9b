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

// Appends the lines of one recognised element to the page text.
void appendLines(QString& text, QStringView listingClass, HtmlElement& element)
{
    if (listingClass == u"info") {
        text += u"-+"_s + ListingSeparator + u"+--+-+- org: "_s + StripLineBreaks(element.innerText()) +
                CRLF + element.outerHTML() + CRLF;
    } else if (isNameClass(listingClass)) {
        text += listingClass + u"nameH: "_s + element.outerHTML() + CRLF;
        const QString innerText = element.innerText();
        text += listingClass + u"name: "_s + innerText + CRLF;
        if (auto link = element.queryLink())
            text += u"YPage: "_s + link->href() + CRLF;
        text += listingClass + u": "_s + innerText + CRLF;
    } else if (isMarkupClass(listingClass)) {
        text += listingClass + u": "_s + element.outerHTML() + CRLF;
    } else if (listingClass == u"track-visit-website") {
        // This element must be a link: anything else fails the whole page.
        text += listingClass + u": "_s + element.link()->href() + CRLF;
    } else {
        text += listingClass + u": "_s + element.innerText() + CRLF;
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
    QString text;
    for (int index = 0; index < length; ++index) {
        const auto element = elements->item(index);
        const QString className = element->className();
        const auto entry = std::find(ListingClassNames.begin(), ListingClassNames.end(), className);
        if (entry != ListingClassNames.end())
            appendLines(text, *entry, *element);
    }
    return text;
}

QStringList CutListingBlocks(const QString& pageText)
{
    return pageText.split(ListingSeparator, Qt::KeepEmptyParts);
}

} // namespace hvx
