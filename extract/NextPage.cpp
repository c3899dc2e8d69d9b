/*
 * Finds the link that leads to the following result page by walking every element of the document
 * in order and returning the first anchor that the engine says names "Next" or the arrow image.
 */
#include "NextPage.h"

#include <browser/HtmlEngine.h>
#include <extract/ListingText.h>

#include <QString>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

bool isNextLink(HtmlElement& element)
{
    // The tag name is compared exactly, as upper-case "A".
    if (element.tagName() != u"A")
        return false;
    return element.innerTextIsOrOuterHtmlContains(NextLinkText, NextLinkArrow);
}

} // namespace

std::unique_ptr<HtmlElement> FindNextPageLink(HtmlDocument* document)
{
    if (!document)
        throw ExtractionError(u"Couldn't convert the wb.Document to an IHTMLDocument2"_s);

    const auto elements = document->all();
    const int length = elements->length();
    for (int index = 0; index < length; ++index) {
        auto element = elements->item(index);
        if (isNextLink(*element))
            return element;
    }
    return nullptr;
}

} // namespace hvx
