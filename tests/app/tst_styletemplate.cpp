// The sheet template and the palettes: tokens are replaced by their values as written, blocks are
// kept or left out by a yes or no of the palette, notes are left out; a palette is its opening comment
// and one "name: value" a line. Every mismatch between the two is refused with the line and the
// reason, both ways: a token without a value and a value no kept line uses.

#include <app/StyleTemplate.h>

#include <QTest>

using namespace Qt::StringLiterals;
using hvx::StylePalette;

// Each check is a data table and a test function: the table names rows, and the function runs once
// per row with its values.
class StyleTemplateTest : public QObject {
    Q_OBJECT

private slots:
    void fill_data();
    void fill();
    void fillRefuses_data();
    void fillRefuses();
    void parsePalette_data();
    void parsePalette();
    void parsePaletteRefuses_data();
    void parsePaletteRefuses();
};

void StyleTemplateTest::fill_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<StylePalette>("palette");
    QTest::addColumn<QString>("sheet");

    QTest::newRow("token in a rule") << u"QMenu {\n    color: @menu-text@;\n}\n"_s
                                     << StylePalette{{u"menu-text"_s, u"#1a1a1a"_s}}
                                     << u"QMenu {\n    color: #1a1a1a;\n}\n"_s;
    // The closing @ of one token is not taken as the opening @ of the next, and a repeated token
    // is replaced at each place it appears.
    QTest::newRow("tokens side by side and repeated")
        << u"@a@@b@ @a@"_s << StylePalette{{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}} << u"12 1"_s;
    QTest::newRow("value of several lines")
        << u"@about@\n\nQWidget {}\n"_s << StylePalette{{u"about"_s, u"/* Luna\n *\n */"_s}}
        << u"/* Luna\n *\n */\n\nQWidget {}\n"_s;
    // Substitution makes one pass: the "@b@" inside the value reaches the sheet unchanged and
    // needs no value of its own.
    QTest::newRow("value copied as written")
        << u"x: @a@;"_s << StylePalette{{u"a"_s, u"@b@ qlineargradient(stop: 0 #fff)"_s}}
        << u"x: @b@ qlineargradient(stop: 0 #fff);"_s;
    // The @if and @end lines are dropped themselves, so kept blocks leave no empty lines behind.
    QTest::newRow("block kept") << u"A\n@if slim@\nB\n@end@\nC\n"_s << StylePalette{{u"slim"_s, u"yes"_s}}
                                << u"A\nB\nC\n"_s;
    QTest::newRow("block left out") << u"A\n@if slim@\nB\n@end@\nC\n"_s << StylePalette{{u"slim"_s, u"no"_s}}
                                    << u"A\nC\n"_s;
    QTest::newRow("yes takes the first part")
        << u"@if slim@\nB\n@else@\nC\n@end@\n"_s << StylePalette{{u"slim"_s, u"yes"_s}} << u"B\n"_s;
    QTest::newRow("no takes the part after else")
        << u"@if slim@\nB\n@else@\nC\n@end@\n"_s << StylePalette{{u"slim"_s, u"no"_s}} << u"C\n"_s;
    // With slim no, step sits only in the left-out part and needs no value, while handle, used in
    // the kept part, is filled.
    QTest::newRow("tokens of a left-out part need no value")
        << u"@if slim@\n@step@\n@else@\n@handle@\n@end@\n"_s
        << StylePalette{{u"slim"_s, u"no"_s}, {u"handle"_s, u"#ccc"_s}} << u"#ccc\n"_s;
    QTest::newRow("blocks one after another")
        << u"@if a@\n1\n@end@\n@if b@\n2\n@end@\n@if a@\n3\n@end@\n"_s
        << StylePalette{{u"a"_s, u"no"_s}, {u"b"_s, u"yes"_s}} << u"2\n"_s;
    // A line starting with "@#" is dropped whole, even a bare "@#", so the token inside it is
    // never looked up and an empty palette passes.
    QTest::newRow("notes left out, tokens in them too")
        << u"@# @window@ is the window's colour\nA\n@#\n"_s << StylePalette{} << u"A\n"_s;
    QTest::newRow("no line break at the end") << u"A\n@x@"_s << StylePalette{{u"x"_s, u"B"_s}} << u"A\nB"_s;
    QTest::newRow("empty lines kept") << u"\n\nA\n\n"_s << StylePalette{} << u"\n\nA\n\n"_s;
    // Only a directive written at the very start of a line counts; the "@end@" that substitution
    // produces is plain text.
    QTest::newRow("directive indented is a line like others")
        << u" @x@\n"_s << StylePalette{{u"x"_s, u"@end@"_s}} << u" @end@\n"_s;
}

void StyleTemplateTest::fill()
{
    QFETCH(QString, templateText);
    QFETCH(StylePalette, palette);
    QFETCH(QString, sheet);
    QString error;
    const std::optional<QString> filled = hvx::FillStyleTemplate(templateText, palette, error);
    QVERIFY2(filled, qPrintable(error));
    QCOMPARE(*filled, sheet);
}

// Each row pairs a mismatch with the exact refusal message, so the wording is part of what is
// tested.
void StyleTemplateTest::fillRefuses_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<StylePalette>("palette");
    QTest::addColumn<QString>("error");

    const StylePalette slim{{u"slim"_s, u"yes"_s}};
    QTest::newRow("token without a value") << u"QMenu {\n    color: @menu-text@;\n}\n"_s << StylePalette{}
                                           << u"template line 2: the palette has no value for menu-text"_s;
    // a is used, so only b and menu are reported, in name order rather than palette order, and
    // with no line number because the check covers the whole template.
    QTest::newRow("value nothing uses")
        << u"A\n@a@\n"_s << StylePalette{{u"a"_s, u"1"_s}, {u"menu"_s, u"#fff"_s}, {u"b"_s, u"2"_s}}
        << u"the template uses no b, menu"_s;
    // A value counts as used only on a kept line: with slim yes, the @else@ part that holds step
    // is left out.
    QTest::newRow("value used only in a left-out part")
        << u"@if slim@\nA\n@else@\n@step@\n@end@\n"_s
        << StylePalette{{u"slim"_s, u"yes"_s}, {u"step"_s, u"1"_s}} << u"the template uses no step"_s;
    // The quoted text runs from the stray @ to the end of the line.
    QTest::newRow("@ without its closing @")
        << u"A\nborder: @line;\n"_s << StylePalette{{u"line"_s, u"#000"_s}}
        << u"template line 2: an @ that opens no token: @line;"_s;
    // Token names take no capitals, so @Text@ is not read as a token at all.
    QTest::newRow("name with capitals") << u"color: @Text@;"_s << StylePalette{{u"Text"_s, u"#000"_s}}
                                        << u"template line 1: an @ that opens no token: @Text@;"_s;
    QTest::newRow("empty name") << u"a@@b"_s << StylePalette{}
                                << u"template line 1: an @ that opens no token: @@b"_s;
    // yes and no must match exactly; "Yes" is refused.
    QTest::newRow("block on a value other than yes or no")
        << u"@if slim@\nA\n@end@\n"_s << StylePalette{{u"slim"_s, u"Yes"_s}}
        << u"template line 1: slim is \"Yes\", where a block needs yes or no"_s;
    QTest::newRow("block on a name without value") << u"@if slim@\nA\n@end@\n"_s << StylePalette{}
                                                   << u"template line 1: the palette has no value for slim"_s;
    QTest::newRow("block without a name")
        << u"@if @\nA\n@end@\n"_s << slim << u"template line 1: \"\" is not a name"_s;
    QTest::newRow("block inside a block") << u"@if slim@\n@if slim@\n@end@\n@end@\n"_s << slim
                                          << u"template line 2: @if@ inside the @if slim@ block"_s;
    // Nesting is checked even inside a part that is left out.
    QTest::newRow("block inside a left-out part") << u"@if slim@\n@else@\n@if slim@\n@end@\n@end@\n"_s << slim
                                                  << u"template line 3: @if@ inside the @if slim@ block"_s;
    QTest::newRow("else outside a block")
        << u"A\n@else@\n"_s << StylePalette{} << u"template line 2: @else@ outside a block"_s;
    QTest::newRow("second else") << u"@if slim@\n@else@\n@else@\n@end@\n"_s << slim
                                 << u"template line 3: a second @else@"_s;
    QTest::newRow("end outside a block")
        << u"@if slim@\n@end@\n@end@\n"_s << slim << u"template line 3: @end@ outside a block"_s;
    // A block left open is only found at the end of the text, so its message has no line.
    QTest::newRow("block left open") << u"@if slim@\nA\n"_s << slim << u"the @if slim@ block has no @end@"_s;
}

void StyleTemplateTest::fillRefuses()
{
    QFETCH(QString, templateText);
    QFETCH(StylePalette, palette);
    QFETCH(QString, error);
    QString why;
    const std::optional<QString> filled = hvx::FillStyleTemplate(templateText, palette, why);
    // If filling succeeds against expectation, the produced sheet becomes the failure message.
    QVERIFY2(!filled, qPrintable(filled.value_or(QString())));
    QCOMPARE(why, error);
}

void StyleTemplateTest::parsePalette_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<StylePalette>("palette");

    // The opening comment is kept whole under the name about, and the blank lines after it and
    // between values are skipped.
    QTest::newRow("comment and values")
        << u"/* Luna\n *\n * Palette\n *   window #ece9d8\n */\n\nslim-scroll-bars: no\n\n"
           u"window:        #ece9d8\nmenu-bar:      qlineargradient(x1: 0, y1: 0, stop: 0 #dbe8fb)\n"_s
        << StylePalette{{u"about"_s, u"/* Luna\n *\n * Palette\n *   window #ece9d8\n */"_s},
                        {u"slim-scroll-bars"_s, u"no"_s},
                        {u"window"_s, u"#ece9d8"_s},
                        {u"menu-bar"_s, u"qlineargradient(x1: 0, y1: 0, stop: 0 #dbe8fb)"_s}};
    // No blank is needed after the colon, and only the first colon splits name from value. Blanks
    // are trimmed at both ends of the value, but the double blank inside it is kept.
    QTest::newRow("value with colons and blanks inside")
        << u"/* A */\nmenu-check-image:url(:/styles/images/check-dark.svg)  \nborder: 1px solid  #000\n"_s
        << StylePalette{{u"about"_s, u"/* A */"_s},
                        {u"menu-check-image"_s, u"url(:/styles/images/check-dark.svg)"_s},
                        {u"border"_s, u"1px solid  #000"_s}};
    // A palette with nothing but its comment is valid and holds only about.
    QTest::newRow("comment only") << u"/* A\n */\n"_s << StylePalette{{u"about"_s, u"/* A\n */"_s}};
}

void StyleTemplateTest::parsePalette()
{
    QFETCH(QString, text);
    QFETCH(StylePalette, palette);
    QString error;
    const std::optional<StylePalette> parsed = hvx::ParseStylePalette(text, error);
    QVERIFY2(parsed, qPrintable(error));
    QCOMPARE(*parsed, palette);
}

void StyleTemplateTest::parsePaletteRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    // Four different texts share one message: no comment at the start, blank lines before it, a
    // comment never closed, and an empty text.
    const QString noComment = u"the palette does not open with the style's comment block"_s;
    QTest::newRow("no comment") << u"window: #fff\n"_s << noComment;
    QTest::newRow("comment not first") << u"\n/* Luna */\nwindow: #fff\n"_s << noComment;
    QTest::newRow("comment not closed") << u"/* Luna\nwindow: #fff\n"_s << noComment;
    // An empty QString is treated the same as a text without a comment.
    QTest::newRow("empty") << QString() << noComment;
    QTest::newRow("no colon") << u"/* Luna\n */\n\nwindow #ece9d8\n"_s
                              << u"line 4: \"window #ece9d8\" is not name: value"_s;
    QTest::newRow("name with capitals")
        << u"/* A */\nWindow: #fff\n"_s << u"line 2: \"Window: #fff\" is not name: value"_s;
    QTest::newRow("blank before the name")
        << u"/* A */\n  window: #fff\n"_s << u"line 2: \"  window: #fff\" is not name: value"_s;
    QTest::newRow("value on the comment's last line")
        << u"/* A */ window: #fff\n"_s << u"line 1: \" window: #fff\" is not name: value"_s;
    QTest::newRow("no name") << u"/* A */\n: #fff\n"_s << u"line 2: \": #fff\" is not name: value"_s;
    // A value that is only blanks is empty once trimmed, so window counts as having no value.
    QTest::newRow("no value") << u"/* A */\nwindow:  \n"_s << u"line 2: no value for window"_s;
    QTest::newRow("name given twice")
        << u"/* A */\nwindow: #fff\n\nwindow: #000\n"_s << u"line 4: window is given twice"_s;
    // about is taken by the comment block, so giving it again as a line is refused as a repeat.
    QTest::newRow("about given again") << u"/* A */\nabout: Luna\n"_s << u"line 2: about is given twice"_s;
}

void StyleTemplateTest::parsePaletteRefuses()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString why;
    const std::optional<StylePalette> parsed = hvx::ParseStylePalette(text, why);
    QVERIFY(!parsed);
    QCOMPARE(why, error);
}

// The tests only handle strings, so no application object is created.
QTEST_APPLESS_MAIN(StyleTemplateTest)
#include "tst_styletemplate.moc"
