#pragma once

// A compiled regular expression over UTF-16 text (PCRE2's 16-bit library, JIT-compiled).
//
// Every pattern runs in Unicode mode (UTF + UCP) with the any-newline convention, so "." never
// matches a line break of any kind (CR, LF, VT, FF, U+0085, U+2028, U+2029) and "(.+)" takes the
// rest of a line without its line break. Note that under UCP "\d" is any Unicode digit: write
// [0-9] where only ASCII digits are meant. Matching is case-sensitive unless `CaseInsensitive` is
// given.
//
// A Pattern is immutable and shared: compile it once (a function-local static) and use it from any
// number of calls.
//
//     static const Pattern phone(u"(phone|primary): (.+)");
//     if (const auto m = phone.search(text))
//         number = m->captured(2);

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace hvx {

// A pattern that does not compile, or a match that the library gives up on.
class PatternError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One match: the offsets of the whole match (group 0) and of each group in the searched text.
class PatternMatch final {
public:
    qsizetype start(int group = 0) const { return m_spans.at(group).start; }
    qsizetype end(int group = 0) const { return m_spans.at(group).end; }
    // The text of a group; empty when the group took no part in the match.
    QString captured(int group = 0) const;

private:
    friend class Pattern;
    struct Span {
        qsizetype start = -1;
        qsizetype end = -1;
    };
    QStringView m_subject;
    std::vector<Span> m_spans;
};

class Pattern final {
public:
    enum Option { NoOptions = 0, CaseInsensitive = 1, Extended = 2 };

    // Compiles the pattern; throws PatternError with the library's message when it is invalid.
    explicit Pattern(QStringView source, int options = NoOptions);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // The leftmost match at or after `from`, or std::nullopt. The match refers to `text`, which must
    // outlive it.
    std::optional<PatternMatch> search(QStringView text, qsizetype from = 0) const;

    // Replaces every match, left to right without overlap, by what `replacement` makes of it.
    QString replaceAll(QStringView text,
                       const std::function<QString(const PatternMatch&)>& replacement) const;

private:
    struct Compiled;
    Compiled* m_compiled = nullptr;
};

} // namespace hvx
