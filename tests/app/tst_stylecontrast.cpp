// Every text of every sheet style stands out from what it is drawn on by at least 4.5:1 (the WCAG 2
// contrast ratio of relative luminances that small text needs), measured from the palette rather
// than from pixels, so that a colour is caught in every state and place the template gives it, not
// only in the few a screenshot happens to show.
//
// The pairs come from the template itself. Every rule that sets `color` names a text; it is looked at
// in every state some rule of its kind names (hover, pressed, checked, checked and hovered, ...) and
// in every place a sheet rule puts it (a tool button on the navigation bar and on the capture bar).
// In each, the text colour and the background are what Qt's cascade makes of the sheet: the matching
// rules sorted by specificity, then by order. A background that is transparent, or not set for a
// sub-control, lets through the one behind it: the item's widget, then the widget's container (the
// table of placements below says where the window puts the elements the sheet names). A gradient
// counts by its worst stop. Selected text (selection-color on selection-background-color) and the
// text of alternate rows are measured too.
//
// Disabled text is left out: WCAG exempts the text of inactive controls, and a greyed-out command is
// meant to recede.

#include <app/Appearance.h>
#include <app/StyleTemplate.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using hvx::StylePalette;

namespace {

const double SmallTextContrast = 4.5;

// ---- Colours ------------------------------------------------------------------------------------

double relativeLuminance(const QColor& colour)
{
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The solid colours a sheet value paints with: one for a colour, every stop for a gradient; empty for
// transparent or none. Throws for what cannot be measured (a translucent colour, an unknown form).
QList<QColor> paintedColours(const QString& value)
{
    if (value == u"none" || value == u"transparent")
        return {};
    QList<QColor> colours;
    if (value.startsWith(u"qlineargradient") || value.startsWith(u"qradialgradient") ||
        value.startsWith(u"qconicalgradient")) {
        static const QRegularExpression stop(u"stop\\s*:\\s*[0-9.]+\\s+([^,)\\s]+)"_s);
        for (const QRegularExpressionMatch& match : stop.globalMatch(value))
            colours.append(QColor::fromString(match.captured(1)));
        if (colours.isEmpty())
            throw std::runtime_error("a gradient without stops: " + value.toStdString());
    } else {
        colours.append(QColor::fromString(value));
    }
    for (const QColor& colour : colours) {
        if (!colour.isValid() || colour.alpha() != 255)
            throw std::runtime_error("not a solid colour or gradient: " + value.toStdString());
    }
    return colours;
}

// ---- The sheet as rules -------------------------------------------------------------------------

// One compound of a selector: QToolButton#btnCapture::menu-button:checked:!hover
struct Compound {
    QString type; // empty: any
    QString id;
    QString subcontrol;
    QStringList states;
    QStringList negatedStates;
    bool hasAttribute = false;
};

struct Rule {
    QList<Compound> compounds; // outermost first; joined by descendant combinators
    QString selectorText;
    int specificity = 0;
    int order = 0;
    QHash<QString, QString> declarations;
};

Compound parseCompound(const QString& text)
{
    static const QRegularExpression part(u"(::|:!|:|#|\\[)?([A-Za-z0-9_*=\"-]+)\\]?"_s);
    Compound compound;
    qsizetype at = 0;
    while (at < text.size()) {
        const QRegularExpressionMatch match = part.match(text, at, QRegularExpression::NormalMatch,
                                                         QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            throw std::runtime_error("cannot read the selector " + text.toStdString());
        const QString kind = match.captured(1);
        const QString name = match.captured(2);
        if (kind.isEmpty())
            compound.type = name == u"*" ? QString() : name;
        else if (kind == u"#")
            compound.id = name;
        else if (kind == u"::")
            compound.subcontrol = name;
        else if (kind == u":")
            compound.states.append(name);
        else if (kind == u":!")
            compound.negatedStates.append(name);
        else
            compound.hasAttribute = true;
        at = match.capturedEnd(0);
    }
    return compound;
}

// Qt's own weighting: ids over pseudo-states and attributes over type names.
int specificityOf(const QList<Compound>& compounds)
{
    int value = 0;
    for (const Compound& c : compounds) {
        value += c.type.isEmpty() ? 0 : 1;
        value += 0x10 * int(c.states.size() + c.negatedStates.size() + (c.subcontrol.isEmpty() ? 0 : 1) +
                            (c.hasAttribute ? 1 : 0));
        value += 0x100 * (c.id.isEmpty() ? 0 : 1);
    }
    return value;
}

QList<Rule> parseSheet(QString sheet)
{
    static const QRegularExpression comment(u"/\\*.*?\\*/"_s, QRegularExpression::DotMatchesEverythingOption);
    sheet.remove(comment);
    QList<Rule> rules;
    int order = 0;
    for (const QString& block : sheet.split(u'}', Qt::SkipEmptyParts)) {
        const qsizetype open = block.indexOf(u'{');
        if (open < 0) {
            if (!block.trimmed().isEmpty())
                throw std::runtime_error("text outside a rule: " + block.trimmed().toStdString());
            continue;
        }
        QHash<QString, QString> declarations;
        for (const QString& declaration : block.sliced(open + 1).split(u';', Qt::SkipEmptyParts)) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon > 0)
                declarations.insert(declaration.first(colon).trimmed(),
                                    declaration.sliced(colon + 1).trimmed());
        }
        for (const QString& alternative : block.first(open).split(u',')) {
            Rule rule;
            rule.selectorText = alternative.simplified();
            for (const QString& compound : rule.selectorText.split(u' '))
                rule.compounds.append(parseCompound(compound));
            rule.specificity = specificityOf(rule.compounds);
            rule.order = order++;
            rule.declarations = declarations;
            rules.append(rule);
        }
    }
    return rules;
}

// ---- The widgets the rules meet -----------------------------------------------------------------

// The type names a class matches in a selector: its own and its base classes'.
QStringList typeNamesOf(const QString& type)
{
    // QToolTip is no class: the tips are QLabels that the sheet addresses by that name.
    if (type == u"QToolTip")
        return {u"QToolTip"_s, u"QLabel"_s, u"QFrame"_s, u"QWidget"_s};
    static const QList<const QMetaObject*> known{&QWidget::staticMetaObject,
                                                 &QMainWindow::staticMetaObject,
                                                 &QLabel::staticMetaObject,
                                                 &QMenuBar::staticMetaObject,
                                                 &QMenu::staticMetaObject,
                                                 &QToolBar::staticMetaObject,
                                                 &QToolButton::staticMetaObject,
                                                 &QPushButton::staticMetaObject,
                                                 &QCheckBox::staticMetaObject,
                                                 &QRadioButton::staticMetaObject,
                                                 &QLineEdit::staticMetaObject,
                                                 &QPlainTextEdit::staticMetaObject,
                                                 &QTextEdit::staticMetaObject,
                                                 &QAbstractSpinBox::staticMetaObject,
                                                 &QComboBox::staticMetaObject,
                                                 &QTabWidget::staticMetaObject,
                                                 &QTabBar::staticMetaObject,
                                                 &QListView::staticMetaObject,
                                                 &QTableView::staticMetaObject,
                                                 &QHeaderView::staticMetaObject,
                                                 &QScrollBar::staticMetaObject,
                                                 &QSplitter::staticMetaObject,
                                                 &QStatusBar::staticMetaObject,
                                                 &QProgressBar::staticMetaObject,
                                                 &QDialog::staticMetaObject,
                                                 &QMessageBox::staticMetaObject,
                                                 &QDialogButtonBox::staticMetaObject,
                                                 &QFrame::staticMetaObject,
                                                 &QAbstractItemView::staticMetaObject};
    for (const QMetaObject* meta : known) {
        if (QLatin1StringView(meta->className()) != type)
            continue;
        QStringList names;
        for (; meta && meta != &QObject::staticMetaObject; meta = meta->superClass())
            names.append(QString::fromLatin1(meta->className()));
        return names;
    }
    throw std::runtime_error("the template styles text of a class this test does not know: " +
                             type.toStdString());
}

// One widget or sub-control in a place of the window, in one state.
struct Element {
    QString type;
    QString id;
    QString subcontrol;
    QStringList states;

    QString describe() const
    {
        QString text = type;
        if (!id.isEmpty())
            text += u'#' + id;
        if (!subcontrol.isEmpty())
            text += u"::"_s + subcontrol;
        for (const QString& state : states)
            text += u':' + state;
        return text;
    }
};
using Place = QList<Element>; // outermost container first, the element last

struct Placement {
    QString type; // the class of an element the sheet names only by id
    QStringList containers;
};

// Where the window puts what the sheet names, outermost first ("QToolBar#ToolBar3"). Elements not
// listed sit on a plain widget of the window; menus, tool tips, dialogs and the status window are
// windows of their own.
const QHash<QString, Placement>& placements()
{
    static const QHash<QString, Placement> table{
        {u"QToolButton"_s,
         {{}, {u"QWidget#Panel12"_s, u"QWidget#CoolBarMainIcons"_s, u"QToolBar#tbarNav"_s}}},
        {u"#ToolBar1"_s, {u"QToolBar"_s, {}}},
        {u"#ToolBar2"_s, {u"QToolBar"_s, {}}},
        {u"#ToolBar3"_s, {u"QToolBar"_s, {}}},
        {u"#btnCapture"_s, {u"QToolButton"_s, {u"QToolBar#ToolBar3"_s}}},
        {u"#lbCountry"_s, {u"QLabel"_s, {u"QToolBar#ToolBar3"_s}}},
        {u"#Label1"_s, {u"QLabel"_s, {u"QWidget#pnAddress"_s}}},
        {u"#edURL"_s, {u"QLineEdit"_s, {u"QWidget#pnAddress"_s}}},
        {u"#btnGo"_s, {u"QPushButton"_s, {u"QWidget#pnAddress"_s}}},
        {u"#mmResults"_s, {u"QListView"_s, {}}},
        {u"#StatusBar1Panel2"_s, {u"QFrame"_s, {u"QStatusBar"_s}}},
        {u"#frmSplashScreen"_s, {u"QWidget"_s, {}}},
        {u"#lblTitle"_s, {u"QLabel"_s, {u"QWidget#frmSplashScreen"_s}}},
        {u"#lblMessages"_s, {u"QLabel"_s, {u"QWidget#frmSplashScreen"_s}}},
    };
    return table;
}

bool isWindowOfItsOwn(const Element& element)
{
    static const QStringList windows{u"QMenu"_s, u"QToolTip"_s, u"QDialog"_s, u"QMessageBox"_s};
    return windows.contains(element.type) || element.id == u"frmSplashScreen";
}

Element elementOf(const Compound& compound)
{
    Element element{compound.type, compound.id, compound.subcontrol, compound.states};
    if (element.type.isEmpty() && !compound.id.isEmpty())
        element.type = placements().value(u'#' + compound.id).type;
    if (element.type.isEmpty())
        element.type = u"QWidget"_s;
    return element;
}

// The containers of an element the sheet names without saying where it is.
Place containersOf(const Element& element)
{
    if (isWindowOfItsOwn(element))
        return {};
    const auto found = placements().constFind(element.id.isEmpty() ? element.type : u'#' + element.id);
    Place place{Element{u"QWidget"_s, {}, {}, {}}};
    if (found != placements().constEnd()) {
        for (const QString& container : found->containers)
            place.append(elementOf(parseCompound(container)));
    }
    return place;
}

Place placeOf(const QList<Compound>& compounds)
{
    Place place;
    for (const Compound& compound : compounds)
        place.append(elementOf(compound));
    return containersOf(place.first()) + place;
}

// ---- The cascade --------------------------------------------------------------------------------

bool matches(const Compound& compound, const Element& element)
{
    if (compound.hasAttribute || compound.subcontrol != element.subcontrol)
        return false;
    if (!compound.id.isEmpty() && compound.id != element.id)
        return false;
    if (!compound.type.isEmpty() && !typeNamesOf(element.type).contains(compound.type))
        return false;
    return std::all_of(compound.states.begin(), compound.states.end(),
                       [&](const QString& state) { return element.states.contains(state); }) &&
           std::none_of(compound.negatedStates.begin(), compound.negatedStates.end(),
                        [&](const QString& state) { return element.states.contains(state); });
}

bool matches(const Rule& rule, const Place& place)
{
    if (place.isEmpty() || !matches(rule.compounds.last(), place.last()))
        return false;
    qsizetype ancestor = place.size() - 2;
    for (qsizetype c = rule.compounds.size() - 2; c >= 0; --c) {
        while (ancestor >= 0 && !matches(rule.compounds.at(c), place.at(ancestor)))
            --ancestor;
        if (ancestor < 0)
            return false;
        --ancestor;
    }
    return true;
}

// A value the cascade settled on, and the rule it came from.
struct Decided {
    QString value;
    const Rule* rule = nullptr;
};

std::optional<Decided> decide(const QList<Rule>& rules, const Place& place, const QStringList& properties)
{
    std::optional<Decided> best;
    for (const Rule& rule : rules) {
        if (!matches(rule, place))
            continue;
        for (const QString& property : properties) {
            const auto value = rule.declarations.constFind(property);
            if (value == rule.declarations.constEnd())
                continue;
            if (!best || rule.specificity > best->rule->specificity ||
                (rule.specificity == best->rule->specificity && rule.order >= best->rule->order))
                best = Decided{*value, &rule};
        }
    }
    return best;
}

// The place an element is drawn over: a sub-control's own widget, then the widget's container.
std::optional<Place> behind(Place place)
{
    Element& element = place.last();
    if (!element.subcontrol.isEmpty()) {
        element.subcontrol.clear();
        element.states.clear();
        return place;
    }
    place.removeLast();
    if (place.isEmpty())
        return std::nullopt;
    return place;
}

const QStringList ColourProperties{u"color"_s};
const QStringList BackgroundProperties{u"background"_s, u"background-color"_s};

// ---- Text pairs ---------------------------------------------------------------------------------

// A text colour over a background, both as the filled sheet has them: "⟦name⟧" for a palette value.
struct TextPair {
    QString where; // "QTabBar::tab as QTabBar::tab:hover": the rule, and the element in its state
    QString text;
    QString background;
};

const QString SelectedText = u", selected text"_s;
const QString MarkOpen = u"⟦"_s;
const QString MarkClose = u"⟧"_s;

// The palette name a value came from, or the value as the template writes it.
QString nameOf(const QString& value)
{
    if (value.startsWith(MarkOpen) && value.endsWith(MarkClose))
        return value.sliced(MarkOpen.size()).chopped(MarkClose.size());
    return value;
}

bool paintsNothing(const QString& value)
{
    return value == u"none" || value == u"transparent";
}

QList<TextPair> pairsIn(const QList<Rule>& rules, const Place& place, const QString& rule)
{
    const auto fromRules = [&](Place at, const QStringList& properties) -> std::optional<Decided> {
        for (std::optional<Place> p = at; p; p = behind(*p)) {
            const std::optional<Decided> found = decide(rules, *p, properties);
            if (found && !paintsNothing(found->value))
                return found;
        }
        return std::nullopt;
    };
    // Text falls back only to its own widget's colour; a background shows through to the container.
    std::optional<Decided> text = decide(rules, place, ColourProperties);
    if (!text && !place.last().subcontrol.isEmpty())
        text = decide(rules, *behind(place), ColourProperties);
    const std::optional<Decided> background = fromRules(place, BackgroundProperties);
    if (!text || !background)
        throw std::runtime_error("no text colour or background for " + rule.toStdString());

    const QString at = rule + u" as " + place.last().describe();
    QList<TextPair> pairs{{at, text->value, background->value}};
    if (const auto alternate = decide(rules, place, {u"alternate-background-color"_s}))
        pairs.append({at + u", alternate row"_s, text->value, alternate->value});
    if (place.last().subcontrol.isEmpty()) {
        const auto selected = decide(rules, place, {u"selection-color"_s});
        const auto selection = decide(rules, place, {u"selection-background-color"_s});
        if (selected && selection)
            pairs.append({at + SelectedText, selected->value, selection->value});
    }
    return pairs;
}

bool isDrawnWithText(const Rule& rule)
{
    // Sub-controls that hold text; the rest (arrows, handles, separators, chunks) hold none.
    static const QStringList textSubcontrols{u"item"_s, u"tab"_s, u"section"_s};
    const QString& subcontrol = rule.compounds.last().subcontrol;
    return subcontrol.isEmpty() || textSubcontrols.contains(subcontrol);
}

QString selectorOf(const QList<Compound>& compounds)
{
    QStringList parts;
    for (const Compound& compound : compounds) {
        parts.append(Element{compound.type, compound.id, compound.subcontrol, compound.states}.describe());
    }
    return parts.join(u' ');
}

// The states some rule names for the element `last` stands for, and no state; disabled ones left out.
QList<QStringList> statesNamedFor(const QList<Rule>& rules, const Compound& last)
{
    const QStringList typeNames = typeNamesOf(elementOf(last).type);
    QList<QStringList> stateSets{{}};
    for (const Rule& rule : rules) {
        const Compound& other = rule.compounds.last();
        const bool sameKind = other.subcontrol == last.subcontrol &&
                              (other.id.isEmpty() || other.id == last.id) &&
                              (other.type.isEmpty() || typeNames.contains(other.type));
        if (sameKind && !other.states.isEmpty() && !other.states.contains(u"disabled") &&
            !stateSets.contains(other.states))
            stateSets.append(other.states);
    }
    return stateSets;
}

// Every text colour of the sheet over the backgrounds it is drawn on, in every state and place the
// sheet names for it; disabled states left out.
QList<TextPair> textPairsOf(const QString& sheet)
{
    const QList<Rule> rules = parseSheet(sheet);
    QList<TextPair> pairs;
    QSet<QString> seen;
    const auto add = [&](const QList<Compound>& compounds, const QString& ruleText) {
        for (const QStringList& states : statesNamedFor(rules, compounds.last())) {
            QList<Compound> inState = compounds;
            inState.last().states = states;
            const Place place = placeOf(inState);
            QStringList where;
            for (const Element& element : place)
                where.append(element.describe());
            for (const TextPair& pair : pairsIn(rules, place, ruleText)) {
                // Selected text looks the same in every state of a widget: once is enough.
                const QString key = pair.text + u'|' + pair.background + u'|' +
                                    (pair.where.endsWith(SelectedText) ? SelectedText : where.join(u' '));
                if (!seen.contains(key)) {
                    seen.insert(key);
                    pairs.append(pair);
                }
            }
        }
    };

    QList<QList<Compound>> texts;
    for (const Rule& rule : rules) {
        if (!rule.declarations.contains(u"color"_s) || !isDrawnWithText(rule))
            continue;
        if (rule.compounds.last().hasAttribute)
            throw std::runtime_error("the test cannot place the attribute selector " +
                                     rule.selectorText.toStdString());
        QList<Compound> kind = rule.compounds;
        kind.last().states.clear();
        kind.last().negatedStates.clear();
        add(kind, rule.selectorText);
        texts.append(kind);
    }
    // A sub-control's text also appears in the widgets named elsewhere (the results list's items).
    for (const QList<Compound>& sub : std::as_const(texts)) {
        if (sub.size() != 1 || sub.first().subcontrol.isEmpty() || !sub.first().id.isEmpty())
            continue;
        for (const QList<Compound>& widget : std::as_const(texts)) {
            const Compound& w = widget.last();
            if (!w.subcontrol.isEmpty() || (widget.size() == 1 && w.id.isEmpty()) ||
                !typeNamesOf(elementOf(w).type).contains(sub.first().type))
                continue;
            QList<Compound> inWidget = widget;
            inWidget.last().subcontrol = sub.first().subcontrol;
            add(inWidget, selectorOf(inWidget));
        }
    }
    return pairs;
}

// The template filled with marks in place of the palette's values, so that every value in the sheet
// still says which palette name it came from.
QString markedSheet(const QString& templateText, const StylePalette& palette)
{
    StylePalette marks;
    for (auto value = palette.constBegin(); value != palette.constEnd(); ++value) {
        const bool keepsItsValue =
            value.key() == u"about" || value.value() == u"yes" || value.value() == u"no";
        marks.insert(value.key(), keepsItsValue ? value.value() : MarkOpen + value.key() + MarkClose);
    }
    QString error;
    const std::optional<QString> sheet = hvx::FillStyleTemplate(templateText, marks, error);
    if (!sheet)
        throw std::runtime_error(error.toStdString());
    return *sheet;
}

// The lowest contrast of a pair over every stop of a gradient; the palette's value for a mark.
double worstContrast(const TextPair& pair, const StylePalette& palette)
{
    const auto valueOf = [&](const QString& value) {
        const QString name = nameOf(value);
        return name == value ? value : palette.value(name);
    };
    double worst = 21.0;
    for (const QColor& text : paintedColours(valueOf(pair.text))) {
        for (const QColor& background : paintedColours(valueOf(pair.background)))
            worst = std::min(worst, contrastRatio(text, background));
    }
    return worst;
}

QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(path.toStdString() + ": " + file.errorString().toStdString());
    return QString::fromUtf8(file.readAll());
}

// "Smokey Quartz Kamri" -> ":/styles/smokeyquartzkamri.palette"
StylePalette paletteOf(const QString& styleName)
{
    const QString path = u":/styles/"_s + QString(styleName).remove(u' ').toLower() + u".palette"_s;
    QString error;
    const std::optional<StylePalette> palette = hvx::ParseStylePalette(readAll(path), error);
    if (!palette)
        throw std::runtime_error(path.toStdString() + ": " + error.toStdString());
    return *palette;
}

// "QTabBar::tab as QTabBar::tab:hover: tab-hover-text #7d8b95 on tab-hover #0e1114 (3.91)"
QString describe(const TextPair& pair, const StylePalette& palette, double ratio)
{
    const auto named = [&](const QString& value) {
        const QString name = nameOf(value);
        return name == value ? value : name + u' ' + palette.value(name);
    };
    return u"%1: %2 on %3 (%4)"_s.arg(pair.where, named(pair.text), named(pair.background))
        .arg(ratio, 0, 'f', 2);
}

} // namespace

class StyleContrastTest : public QObject {
    Q_OBJECT

private slots:
    void pairsFoundInSheet_data();
    void pairsFoundInSheet();
    void worstStopCounts_data();
    void worstStopCounts();
    void everyTextReadable_data();
    void everyTextReadable();
};

// How text and backgrounds are paired, on small sheets that each show one rule of the cascade.
void StyleContrastTest::pairsFoundInSheet_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QStringList>("pairs"); // "element: text on background"

    const QString base = u"QWidget { background-color: W; color: T; }\n"_s;
    QTest::newRow("plain widget") << base << QStringList{u"QWidget: T on W"_s};
    QTest::newRow("transparent sub-control shows its widget")
        << base +
               u"QMenu { background: M; color: MT; }\nQMenu::item { background: transparent; color: IT; }\n"_s
        << QStringList{u"QWidget: T on W"_s, u"QMenu: MT on M"_s, u"QMenu::item: IT on M"_s};
    QTest::newRow("transparent button shows the tool bar it sits on")
        << base + u"QToolBar { background: B; }\nQToolButton { background: transparent; color: BT; }\n"_s
        << QStringList{u"QWidget: T on W"_s, u"QToolButton: BT on B"_s};
    QTest::newRow("a state's background under a broader rule's text")
        << base + u"QToolButton { background: R; color: RT; }\nQToolButton:checked { background: C; color: "
                  u"CT; }\n"
                  u"QToolButton:checked:hover { background: CH; }\nQToolButton:disabled { color: D; }\n"_s
        << QStringList{u"QWidget: T on W"_s, u"QToolButton: RT on R"_s, u"QToolButton:checked: CT on C"_s,
                       u"QToolButton:checked:hover: CT on CH"_s};
    QTest::newRow("an id outweighs a state, order settles a tie")
        << base + u"QToolBar { background: B; }\n#ToolBar3 QToolButton { color: PT; }\n"
                  u"QToolButton { background: transparent; color: BT; }\nQToolButton:hover { color: HT; }\n"
                  u"QToolButton#btnCapture { background: K; color: KT; }\n"_s
        << QStringList{u"QWidget: T on W"_s,
                       u"QToolButton: PT on B"_s,
                       u"QToolButton:hover: PT on B"_s,
                       u"QToolButton: BT on B"_s,
                       u"QToolButton:hover: HT on B"_s,
                       u"QToolButton#btnCapture: KT on K"_s,
                       u"QToolButton#btnCapture:hover: KT on K"_s};
    QTest::newRow("selected text and alternate rows")
        << base + u"QAbstractItemView { background: F; color: FT; alternate-background-color: A;"
                  u" selection-background-color: S; selection-color: ST; }\n"_s
        << QStringList{u"QWidget: T on W"_s, u"QAbstractItemView: FT on F"_s, u"QAbstractItemView: FT on A"_s,
                       u"QAbstractItemView: ST on S"_s};
}

void StyleContrastTest::pairsFoundInSheet()
{
    QFETCH(QString, sheet);
    QFETCH(QStringList, pairs);
    QStringList found;
    try {
        for (const TextPair& pair : textPairsOf(sheet)) {
            const QString element = pair.where.section(u" as "_s, 1).section(u',', 0, 0);
            found.append(element + u": "_s + pair.text + u" on "_s + pair.background);
        }
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
    QCOMPARE(found, pairs);
}

void StyleContrastTest::worstStopCounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("background");
    QTest::addColumn<double>("ratio");

    QTest::newRow("black on white") << u"#000000"_s << u"#ffffff"_s << 21.0;
    QTest::newRow("same colour") << u"#777777"_s << u"#777777"_s << 1.0;
    QTest::newRow("grey on white") << u"#767676"_s << u"#ffffff"_s << 4.54;
    QTest::newRow("gradient: its darker stop")
        << u"#000000"_s << u"qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #767676)"_s
        << 4.62;
}

void StyleContrastTest::worstStopCounts()
{
    QFETCH(QString, text);
    QFETCH(QString, background);
    QFETCH(double, ratio);
    double measured = 0;
    try {
        measured = worstContrast(TextPair{{}, text, background}, {});
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
    QVERIFY2(std::abs(measured - ratio) < 0.01, qPrintable(QString::number(measured)));
}

void StyleContrastTest::everyTextReadable_data()
{
    QTest::addColumn<QString>("style");
    for (const QString& style : hvx::SheetStyleNames())
        QTest::newRow(qPrintable(style)) << style;
}

void StyleContrastTest::everyTextReadable()
{
    QFETCH(QString, style);
    StylePalette palette;
    QList<TextPair> pairs;
    try {
        palette = paletteOf(style);
        pairs = textPairsOf(markedSheet(readAll(u":/styles/template.qss"_s), palette));
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
    // The parts a user reads most must be among those measured, whatever else the template holds.
    for (const QString& part :
         {u"QMenuBar::item"_s, u"QMenu::item:selected"_s, u"QToolButton:hover"_s, u"QTabBar::tab"_s,
          u"QLineEdit"_s, u"QHeaderView::section"_s, u"QAbstractItemView::item:selected"_s,
          u"QStatusBar QWidget"_s, u"QToolTip"_s}) {
        QVERIFY2(std::any_of(pairs.begin(), pairs.end(),
                             [&](const TextPair& pair) {
                                 return pair.where.startsWith(part + u" as "_s) ||
                                        pair.where.contains(u" as "_s + part);
                             }),
                 qPrintable(part + u" is not measured"_s));
    }

    QStringList tooFaint;
    try {
        for (const TextPair& pair : pairs) {
            const double ratio = worstContrast(pair, palette);
            if (ratio < SmallTextContrast)
                tooFaint.append(describe(pair, palette, ratio));
        }
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
    for (const QString& faint : std::as_const(tooFaint))
        qWarning("%s", qPrintable(faint));
    QVERIFY2(tooFaint.isEmpty(),
             qPrintable(u"%1: %2 texts below 4.5:1, listed above"_s.arg(style).arg(tooFaint.size())));
}

QTEST_APPLESS_MAIN(StyleContrastTest)

#include "tst_stylecontrast.moc"
