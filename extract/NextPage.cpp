#include "NextPage.h"

#include <browser/HtmlEngine.h>
#include <extract/ListingText.h>

#include <QString>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

bool isNextLink(HtmlElement& element)
{
    if (element.tagName() != u"A")
        return false;
    // The text test comes first; the markup is read only for the links that fail it.
    return element.innerText() == u"Next" || element.outerHTML().contains(u"right_single_arrow.gif");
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
