#include <app/StyleTemplate.h>

#include <QList>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// Key of the opening comment block; finish() requires every key to be used, so a template must
// take @about@ somewhere in a kept line.
const QString AboutName = u"about"_s;

// At least one lowercase ASCII letter, digit or hyphen: "bg-2" passes, while "Bg", "a_b" and ""
// fail.
bool isName(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

// Fills the template line by line, keeping track of the open block and of the values used.
class TemplateFiller {
public:
    explicit TemplateFiller(const StylePalette& palette) : m_palette(palette) {}

    // Adds one line of the template (without its line break) to the sheet; false with `why` set
    // when the line does not fit the palette.
    bool addLine(QStringView line, bool lastLine, QString& why)
    {
        // Directives are recognised only as whole lines starting at column 0, and they add no line
        // break to the sheet.
        if (line.startsWith(u"@#"))
            return true;
        if (line.startsWith(u"@if ") && line.endsWith(u'@'))
            return openBlock(line.sliced(4).chopped(1), why);
        if (line == u"@else@")
            return switchBlock(why);
        if (line == u"@end@")
            return closeBlock(why);
        // Lines of a skipped branch are dropped unread, so their tokens need not exist and do not
        // count as used.
        if (!m_keep)
            return true;
        if (!substitute(line, why))
            return false;
        // A template ending in '\n' splits into a last empty line, so the sheet ends in a line
        // break exactly when such a template does.
        if (!lastLine)
            m_sheet += u'\n';
        return true;
    }

    // The sheet, once every line is in; std::nullopt with `why` set when a block is left open or a
    // value of the palette went unused.
    std::optional<QString> finish(QString& why) const
    {
        if (m_inBlock) {
            why = u"the @if %1@ block has no @end@"_s.arg(m_blockName);
            return std::nullopt;
        }
        QStringList unused;
        // Names are sorted for a stable message, e.g. "the template uses no accent, border".
        for (auto value = m_palette.keyBegin(); value != m_palette.keyEnd(); ++value) {
            if (!m_used.contains(*value))
                unused.append(*value);
        }
        if (!unused.isEmpty()) {
            unused.sort();
            why = u"the template uses no "_s + unused.join(u", "_s);
            return std::nullopt;
        }
        return m_sheet;
    }

private:
    const QString* value(const QString& name, QString& why)
    {
        const auto found = m_palette.constFind(name);
        if (found == m_palette.constEnd()) {
            why = u"the palette has no value for "_s + name;
            return nullptr;
        }
        // Only a found name is marked, and this set is what finish() checks against the palette's
        // keys.
        m_used.insert(name);
        return &*found;
    }

    bool openBlock(QStringView name, QString& why)
    {
        if (m_inBlock) {
            why = u"@if@ inside the @if %1@ block"_s.arg(m_blockName);
            return false;
        }
        if (!isName(name)) {
            why = u"\"%1\" is not a name"_s.arg(name);
            return false;
        }
        const QString* flag = value(name.toString(), why);
        if (!flag)
            return false;
        // Compared exactly, so "Yes" is refused.
        if (*flag != u"yes" && *flag != u"no") {
            why = u"%1 is \"%2\", where a block needs yes or no"_s.arg(name, *flag);
            return false;
        }
        m_inBlock = true;
        m_seenElse = false;
        m_blockName = name.toString();
        m_keep = *flag == u"yes";
        return true;
    }

    bool switchBlock(QString& why)
    {
        if (!m_inBlock || m_seenElse) {
            why = m_inBlock ? u"a second @else@"_s : u"@else@ outside a block"_s;
            return false;
        }
        m_seenElse = true;
        m_keep = !m_keep;
        return true;
    }

    bool closeBlock(QString& why)
    {
        if (!m_inBlock) {
            why = u"@end@ outside a block"_s;
            return false;
        }
        m_inBlock = false;
        // Blocks do not nest, so after @end@ there is no outer block to return to and lines are
        // always kept again.
        m_keep = true;
        return true;
    }

    // Copies `line` to the sheet with every @name@ replaced by its value. Values are copied as they
    // are: an @ in a value starts no token.
    bool substitute(QStringView line, QString& why)
    {
        qsizetype done = 0;
        // Scanning resumes after the closing @ of the last token, in `line` rather than the sheet.
        // For example, "color: @fg@;" with fg "#fff" gives "color: #fff;".
        for (qsizetype open = line.indexOf(u'@'); open >= 0; open = line.indexOf(u'@', done)) {
            const qsizetype close = line.indexOf(u'@', open + 1);
            // A lone @ has no closing one and gets an empty name; "@@" also gives an empty name,
            // so both fail the name check.
            const QStringView name = close < 0 ? QStringView() : line.sliced(open + 1, close - open - 1);
            if (!isName(name)) {
                why = u"an @ that opens no token: "_s + line.sliced(open).toString();
                return false;
            }
            const QString* replacement = value(name.toString(), why);
            if (!replacement)
                return false;
            m_sheet += line.sliced(done, open - done);
            m_sheet += *replacement;
            done = close + 1;
        }
        m_sheet += line.sliced(done);
        return true;
    }

    const StylePalette& m_palette;
    QSet<QString> m_used;
    QString m_sheet;
    bool m_keep = true;
    bool m_inBlock = false;
    bool m_seenElse = false;
    QString m_blockName;
};

} // namespace

std::optional<StylePalette> ParseStylePalette(QStringView text, QString& error)
{
    const qsizetype close = text.indexOf(u"*/");
    if (!text.startsWith(u"/*") || close < 0) {
        error = u"the palette does not open with the style's comment block"_s;
        return std::nullopt;
    }
    const QStringView about = text.first(close + 2);
    StylePalette palette{{AboutName, about.toString()}};

    // The first piece is the rest of the line that closes the comment.
    const QList<QStringView> lines = text.sliced(about.size()).split(u'\n');
    const qsizetype firstLine = about.count(u'\n') + 1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const auto fail = [&](const QString& why) {
            error = u"line %1: "_s.arg(firstLine + i) + why;
            return std::nullopt;
        };
        const qsizetype colon = line.indexOf(u':');
        // The name is not trimmed, so " fg: red" and "fg : red" fail. The value is trimmed, which
        // also strips a CR from a CR LF line.
        const QStringView name = colon < 0 ? QStringView() : line.first(colon);
        if (!isName(name))
            return fail(u"\"%1\" is not name: value"_s.arg(line));
        const QStringView value = line.sliced(colon + 1).trimmed();
        if (value.isEmpty())
            return fail(u"no value for "_s + name.toString());
        // "about" is already in the palette, so a body line named about is refused as given twice.
        if (palette.contains(name.toString()))
            return fail(name.toString() + u" is given twice"_s);
        palette.insert(name.toString(), value.toString());
    }
    return palette;
}

std::optional<QString> FillStyleTemplate(QStringView templateText, const StylePalette& palette,
                                         QString& error)
{
    TemplateFiller filler(palette);
    const QList<QStringView> lines = templateText.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString why;
        // Template lines are counted from 1 in the error.
        if (!filler.addLine(lines.at(i), i + 1 == lines.size(), why)) {
            error = u"template line %1: "_s.arg(i + 1) + why;
            return std::nullopt;
        }
    }
    QString why;
    std::optional<QString> sheet = filler.finish(why);
    if (!sheet)
        error = why;
    return sheet;
}

} // namespace hvx
