#include "NextPage.h"

#include <browser/HtmlEngine.h>
#include <extract/ListingText.h>
#include <platform/Pumping.h>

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

bool ClickNextPage(HtmlDocument* document)
{
    if (!document)
        throw ExtractionError(u"Couldn't convert the wb.Document to an IHTMLDocument2"_s);

    const auto elements = document->all();
    const int length = elements->length();
    for (int index = 0; index < length; ++index) {
        const auto element = elements->item(index);
        if (!isNextLink(*element))
            continue;
        element->click();
        WaitPumping(1500);
        // The document we were given, not a fresh one: the wait ends when that one is complete.
        while (document->readyState() != u"complete") {
            WaitPumping(1000);
            ProcessPendingMessages();
        }
        return true;
    }
    return false;
}

} // namespace hvx
