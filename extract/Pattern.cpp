/*
 * Wraps PCRE2's 16-bit API. The constructor compiles and then JIT-compiles a pattern. search runs
 * it over a QStringView using per-thread scratch and copies the offsets into a PatternMatch, whose
 * spans refer to the searched text. replaceAll calls search repeatedly, copying the stretches
 * between matches and the replacement for each one. Both compile and match failures become
 * PatternError carrying the library's message.
 */
#include "Pattern.h"

// Must precede the include so that the unsuffixed PCRE2 names select the 16-bit library, whose
// units are QString's UTF-16 units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <string>

namespace hvx {

namespace {

std::string errorText(int code)
{
    PCRE2_UCHAR16 buffer[256];
    // The buffer size is given in code units; a negative result means no message was written, so
    // the bare code is reported instead.
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (length < 0)
        return "error " + std::to_string(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length).toStdString();
}

// Match data, match context and JIT stack are per thread and shared by every pattern, so a search
// allocates nothing. The JIT stack is larger than the default so that lazy groups running over long
// markup lines never hit its limit.
class MatchScratch final {
public:
    // Room for group 0 and 31 capture groups; the constructor rejects patterns that need more.
    static constexpr uint32_t MaxPairs = 32;

    MatchScratch()
        : m_data(pcre2_match_data_create(MaxPairs, nullptr)), m_context(pcre2_match_context_create(nullptr)),
          m_stack(pcre2_jit_stack_create(64 * 1024, 4 * 1024 * 1024, nullptr))
    {
        if (!m_data || !m_context || !m_stack)
            throw std::bad_alloc();
        // Every match run with this context uses the larger JIT stack.
        pcre2_jit_stack_assign(m_context, nullptr, m_stack);
    }
    ~MatchScratch()
    {
        pcre2_jit_stack_free(m_stack);
        pcre2_match_context_free(m_context);
        pcre2_match_data_free(m_data);
    }
    MatchScratch(const MatchScratch&) = delete;
    MatchScratch& operator=(const MatchScratch&) = delete;

    pcre2_match_data* data() const { return m_data; }
    pcre2_match_context* context() const { return m_context; }

    static MatchScratch& forThisThread()
    {
        // Created on first use in each thread and destroyed when that thread ends.
        thread_local MatchScratch scratch;
        return scratch;
    }

private:
    pcre2_match_data* m_data;
    pcre2_match_context* m_context;
    pcre2_jit_stack* m_stack;
};

PCRE2_SPTR16 units(QStringView text)
{
    // The view's UTF-16 units are handed to PCRE2 without copying.
    return reinterpret_cast<PCRE2_SPTR16>(text.utf16());
}

} // namespace

struct Pattern::Compiled {
    pcre2_code* code = nullptr;
    uint32_t groupCount = 0;
};

QString PatternMatch::captured(int group) const
{
    const Span& span = m_spans.at(group);
    // A start of −1 marks a group that took no part in the match.
    if (span.start < 0)
        return {};
    return m_subject.sliced(span.start, span.end - span.start).toString();
}

Pattern::Pattern(QStringView source, int options) : m_compiled(new Compiled)
{
    // Invalid UTF-16 (a lone surrogate from a page) must never turn into a match error.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (options & CaseInsensitive)
        flags |= PCRE2_CASELESS;
    if (options & Extended)
        flags |= PCRE2_EXTENDED;

    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    // Makes CR, LF, CRLF and the Unicode line breaks all count as line ends for "." and the
    // anchors.
    pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    m_compiled->code =
        pcre2_compile(units(source), PCRE2_SIZE(source.size()), flags, &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!m_compiled->code) {
        // The constructor is about to throw, so the destructor will not run; Compiled has to be
        // freed here.
        delete m_compiled;
        throw PatternError("Invalid pattern \"" + source.toString().toStdString() + "\" at offset " +
                           std::to_string(errorOffset) + ": " + errorText(errorCode));
    }
    pcre2_pattern_info(m_compiled->code, PCRE2_INFO_CAPTURECOUNT, &m_compiled->groupCount);
    // The capture count leaves out group 0, hence the + 1.
    if (m_compiled->groupCount + 1 > MatchScratch::MaxPairs) {
        pcre2_code_free(m_compiled->code);
        delete m_compiled;
        throw PatternError("Pattern \"" + source.toString().toStdString() + "\" has too many groups");
    }
    // Without JIT support the interpreter runs the same pattern, only slower.
    pcre2_jit_compile(m_compiled->code, PCRE2_JIT_COMPLETE);
}

Pattern::~Pattern()
{
    pcre2_code_free(m_compiled->code);
    delete m_compiled;
}

std::optional<PatternMatch> Pattern::search(QStringView text, qsizetype from) const
{
    // A start past the end gives no match; a start equal to the size still searches, so an empty
    // match at the end can be found.
    if (from > text.size())
        return std::nullopt;
    MatchScratch& scratch = MatchScratch::forThisThread();
    const int rc = pcre2_match(m_compiled->code, units(text), PCRE2_SIZE(text.size()), PCRE2_SIZE(from), 0,
                               scratch.data(), scratch.context());
    if (rc == PCRE2_ERROR_NOMATCH)
        return std::nullopt;
    // Any other negative code, such as a resource limit, is raised as an error instead of being
    // taken for no match.
    if (rc < 0)
        throw PatternError("Pattern match failed: " + errorText(rc));

    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(scratch.data());
    PatternMatch match;
    match.m_subject = text;
    match.m_spans.resize(m_compiled->groupCount + 1);
    for (uint32_t group = 0; group <= m_compiled->groupCount; ++group) {
        const PCRE2_SIZE start = offsets[2 * group];
        // Pairs at or beyond rc were not set by this match and keep their −1 span.
        if (start == PCRE2_UNSET || group >= uint32_t(rc))
            continue;
        match.m_spans[group] = {qsizetype(start), qsizetype(offsets[2 * group + 1])};
    }
    return match;
}

QString Pattern::replaceAll(QStringView text,
                            const std::function<QString(const PatternMatch&)>& replacement) const
{
    QString result;
    qsizetype copiedUpTo = 0;
    qsizetype from = 0;
    bool replaced = false;
    while (auto match = search(text, from)) {
        replaced = true;
        // Copies the unmatched stretch between the previous match and this one.
        result += text.sliced(copiedUpTo, match->start() - copiedUpTo);
        result += replacement(*match);
        copiedUpTo = match->end();
        from = match->end();
        if (match->end() == match->start()) {
            // An empty match: step over one character so the search moves on.
            if (from >= text.size())
                break;
            ++from;
        }
    }
    // With no match, the text comes back as it stands and no result string is built.
    if (!replaced)
        return text.toString();
    result += text.sliced(copiedUpTo);
    return result;
}

} // namespace hvx
