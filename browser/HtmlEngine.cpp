/*
 * Default behaviour shared by every engine: errors that keep the engine's message, link() turning
 * an absent link view into an error, and fallbacks answering prefix and search questions from the
 * full values.
 */
#include "HtmlEngine.h"

#include <browser/LoadingPage.h>

using namespace Qt::StringLiterals;

namespace hvx {

EngineError::EngineError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

std::unique_ptr<HtmlLinkView> HtmlElement::link()
{
    auto view = queryLink();
    if (!view)
        throw EngineError(u"The element <%1> is not a link"_s.arg(tagName()));
    return view;
}

QString HtmlElement::innerTextPrefix(qsizetype)
{
    return innerText();
}

QString HtmlElement::outerHtmlPrefix(qsizetype)
{
    return outerHTML();
}

bool HtmlElement::innerTextIsOrOuterHtmlContains(QStringView text, QStringView needle)
{
    // outerHTML() is serialised only when innerText() is not exactly `text`, because of the
    // short-circuit.
    return innerText() == text || outerHTML().contains(needle);
}

bool HtmlDocument::mayContain(QChar)
{
    return true;
}

LoadingPage::~LoadingPage() = default;

} // namespace hvx
