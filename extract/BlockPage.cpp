/*
 * Decides whether a page without listings is a verification or access-denied page: first by HTTP
 * status, then by the document's first TITLE text, then by any element carrying a known challenge
 * class name.
 */
#include "BlockPage.h"

#include <browser/HtmlEngine.h>

#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// Statuses the directory's protection answers a doubted visitor with.
constexpr std::array<int, 3> BlockStatuses = {403, 429, 503};

// How the titles of verification and access-denied pages begin (compared without regard to case).
constexpr std::array<QStringView, 8> BlockTitles = {
    u"Just a moment",           u"Attention Required!", u"Access denied",
    u"Pardon Our Interruption", u"Are you a robot",     u"Please verify you are a human",
    u"Checking your browser",   u"Security check",
};

// Class names that only challenge and block pages carry.
constexpr std::array<QStringView, 6> BlockClasses = {
    u"cf-error-details", u"cf-browser-verification", u"cf-challenge-running", u"cf-turnstile", u"g-recaptcha",
    u"h-captcha",
};

bool hasBlockClass(const QString& classAttribute)
{
    // The attribute is a space-separated list, so "x g-recaptcha" matches, while each name is
    // compared whole and with case, so "g-recaptcha-x" does not.
    const auto names = QStringView(classAttribute).split(u' ', Qt::SkipEmptyParts);
    for (const QStringView name : names) {
        for (const QStringView blockClass : BlockClasses) {
            if (name == blockClass)
                return true;
        }
    }
    return false;
}

bool isBlockTitle(const QString& title)
{
    // Trimmed so leading white space does not hide a prefix; an empty title matches no prefix.
    const QString trimmed = title.trimmed();
    for (const QStringView start : BlockTitles) {
        if (trimmed.startsWith(start, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> BlockPageReason(HtmlDocument& document, int httpStatus)
{
    for (const int status : BlockStatuses) {
        if (httpStatus == status)
            return u"HTTP %1"_s.arg(httpStatus);
    }

    QString title;
    bool markup = false;
    const auto elements = document.all();
    const int length = elements->length();
    for (int index = 0; index < length; ++index) {
        const auto element = elements->item(index);
        if (title.isEmpty() && element->tagName() == u"TITLE")
            title = element->innerText().simplified();
        markup = markup || hasBlockClass(element->className());
    }
    // The title is checked before the class names, so a challenge page with a known title reports
    // that title.
    if (isBlockTitle(title))
        return title;
    if (markup)
        return u"a human-verification page"_s;
    return std::nullopt;
}

} // namespace hvx
