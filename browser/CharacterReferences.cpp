#include "CharacterReferences.h"

#include <QByteArray>
#include <QString>

#include <gumbo.h>

#include <vector>

#include "StaticHtmlTree.h"

namespace hvx {
namespace {

struct Run {
    qsizetype start = 0;
    qsizetype end = 0;
};

bool isAsciiAlphanumeric(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The run that starts at the '&' at `at`: the '&', the ASCII letters, digits and '#' after it, and
// one ';'. Whatever follows such a run cannot change how the parser reads it in text, so each run
// can be decoded on its own and the text around it copied as it is.
Run referenceRun(QStringView text, qsizetype at)
{
    qsizetype end = at + 1;
    while (end < text.size() && (isAsciiAlphanumeric(text[end].unicode()) || text[end] == u'#'))
        ++end;
    if (end < text.size() && text[end] == u';')
        ++end;
    return {at, end};
}

void collectParagraphs(const GumboNode* node, std::vector<const GumboNode*>& paragraphs)
{
    if (detail::IsHtmlElement(node, GUMBO_TAG_P)) {
        paragraphs.push_back(node);
        return;
    }
    if (node->type != GUMBO_NODE_DOCUMENT && !detail::IsElement(node))
        return;
    const GumboVector& children = detail::ChildrenOf(node);
    for (unsigned int i = 0; i < children.length; ++i)
        collectParagraphs(static_cast<const GumboNode*>(children.data[i]), paragraphs);
}

QString textOf(const GumboNode* paragraph)
{
    QString text;
    const GumboVector& children = paragraph->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (detail::IsTextLike(child))
            text += QString::fromUtf8(child->v.text.text);
    }
    return text;
}

// The runs as gumbo's tokenizer reads them, one paragraph each, so one parse serves a whole value.
std::vector<QString> decodeRuns(QStringView text, const std::vector<Run>& runs)
{
    QByteArray source;
    for (const Run& run : runs)
        source += "<p>" + text.sliced(run.start, run.end - run.start).toLatin1() + "</p>";

    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* output = gumbo_parse_with_options(&options, source.constData(), std::size_t(source.size()));
    std::vector<const GumboNode*> paragraphs;
    collectParagraphs(output->document, paragraphs);
    std::vector<QString> decoded;
    decoded.reserve(runs.size());
    for (const GumboNode* paragraph : paragraphs)
        decoded.push_back(textOf(paragraph));
    gumbo_destroy_output(&options, output);
    return decoded;
}

} // namespace

QString DecodeCharacterReferences(QStringView text)
{
    std::vector<Run> runs;
    for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', runs.back().end))
        runs.push_back(referenceRun(text, at));
    if (runs.empty())
        return text.toString();

    const std::vector<QString> decoded = decodeRuns(text, runs);
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        result += text.sliced(copied, runs[i].start - copied);
        // Every run is ASCII without markup, so gumbo gives one paragraph per run; the run itself
        // stands in should that ever not hold.
        if (i < decoded.size())
            result += decoded[i];
        else
            result += text.sliced(runs[i].start, runs[i].end - runs[i].start);
        copied = runs[i].end;
    }
    result += text.sliced(copied);
    return result;
}

} // namespace hvx
