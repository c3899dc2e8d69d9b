#include <app/Appearance.h>
#include <app/StyleTemplate.h>

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QMenu>

#include <algorithm>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// The one list of the styles drawn by a sheet: the menu, the stored setting and the tests all take
// their names from here.
struct NamedSheet {
    const char16_t* name;
    const char16_t* palette; // file name under :/styles/, without ".palette"
};

constexpr std::array<NamedSheet, 11> Sheets{{
    {u"Amethyst Kamri", u"amethystkamri"},
    {u"Aqua Light Slate", u"aqualightslate"},
    {u"Cyan Dusk", u"cyandusk"},
    {u"Cyan Night", u"cyannight"},
    {u"Emerald Light Slate", u"emeraldlightslate"},
    {u"Iceberg Classico", u"icebergclassico"},
    {u"Lavender Classico", u"lavenderclassico"},
    {u"Light", u"light"},
    {u"Luna", u"luna"},
    {u"Smokey Quartz Kamri", u"smokeyquartzkamri"},
    {u"Turquoise Gray", u"turquoisegray"},
}};

const NamedSheet* findSheet(const QString& registeredName)
{
    const auto found = std::find_if(Sheets.begin(), Sheets.end(), [&](const NamedSheet& sheet) {
        return registeredName == QString::fromUtf16(sheet.name);
    });
    return found == Sheets.end() ? nullptr : &*found;
}

const QString TemplatePath = u":/styles/template.qss"_s;

// The text of a file compiled into the program; std::nullopt, with a warning naming the file, when
// it cannot be read.
std::optional<QString> readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("Style resource %s cannot be read: %s", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

// The sheet of a style: the template filled from the style's palette. std::nullopt, with a warning
// saying why, when either cannot be read or the two do not fit together.
std::optional<QString> makeSheet(const NamedSheet& named)
{
    const QString palettePath = u":/styles/"_s + QString::fromUtf16(named.palette) + u".palette"_s;
    const std::optional<QString> templateText = readResource(TemplatePath);
    const std::optional<QString> paletteText = readResource(palettePath);
    if (!templateText || !paletteText)
        return std::nullopt;
    QString error;
    const std::optional<StylePalette> palette = ParseStylePalette(*paletteText, error);
    std::optional<QString> sheet = palette ? FillStyleTemplate(*templateText, *palette, error) : std::nullopt;
    if (!sheet)
        qWarning("Style sheet of %s cannot be made from %s: %s",
                 qUtf8Printable(QString::fromUtf16(named.name)), qUtf8Printable(palettePath),
                 qUtf8Printable(error));
    return sheet;
}

} // namespace

const QString StyleEngine::SystemStyleName = u"Windows"_s;

// The platform's own look under a sheet: only the font rule every sheet names, so that a window's
// font still reaches its controls.
const QString PlatformLookSheet = u"QWidget { font-style: normal; }"_s;

StyleEngine::StyleEngine(QApplication& app) : m_app(app) {}

QStringList SheetStyleNames()
{
    QStringList names;
    for (const NamedSheet& sheet : Sheets)
        names.append(QString::fromUtf16(sheet.name));
    return names;
}

StyleEngine& ApplicationStyles()
{
    // Lives until the process ends; it never touches the application after that has gone.
    static StyleEngine engine(*qApp);
    return engine;
}

QStringList StyleEngine::styleNames() const
{
    return QStringList{SystemStyleName} + SheetStyleNames();
}

const QString* StyleEngine::sheet(const QString& registeredName)
{
    if (const auto cached = m_sheets.constFind(registeredName); cached != m_sheets.constEnd())
        return &*cached;
    const NamedSheet* named = findSheet(registeredName);
    if (!named)
        return nullptr;
    std::optional<QString> text = makeSheet(*named);
    if (!text)
        return nullptr;
    return &*m_sheets.insert(registeredName, *std::move(text));
}

bool StyleEngine::setStyle(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QStringList names = styleNames();
    const auto found = std::find_if(names.begin(), names.end(), [&](const QString& registered) {
        return registered.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found == names.end())
        return false;

    QString text;
    if (*found != SystemStyleName) {
        const QString* loaded = sheet(*found);
        if (!loaded)
            return false;
        text = *loaded;
    } else if (!m_app.styleSheet().isEmpty()) {
        // Once a sheet has been applied it is never removed again, only replaced: Qt 6.4 keeps
        // per-widget caches of the removed sheet's style alive and later reads widgets destroyed
        // meanwhile (a crash at the next sheet). A sheet of no visible rules gives the platform look.
        text = PlatformLookSheet;
    }
    // Restyling every widget is the expensive part; choosing the active style again is free.
    if (m_app.styleSheet() != text) {
        // Under a sheet, Qt's own rule cuts a control created while the sheet is active off from its
        // window's font; with propagation on, the font attribute every sheet names resolves against
        // the parent instead. Without a sheet the flag would do the opposite, so it goes with it.
        if (!text.isEmpty())
            QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, true);
        m_app.setStyleSheet(text);
        if (text.isEmpty())
            QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, false);
    }
    m_active = *found;
    return true;
}

void RebuildStyleList(QMenu& menu, const QStringList& names, const QString& activeName,
                      const std::function<void(const QString&)>& onChosen)
{
    const QList<QAction*> old = menu.actions();
    for (QAction* entry : old) {
        menu.removeAction(entry);
        if (entry->parent() == &menu) {
            // Not deleted at once: the rebuild may run inside this very entry's triggered signal.
            // Unparented, so that the menu's children are only the entries it shows.
            entry->setParent(nullptr);
            entry->deleteLater();
        }
    }

    QStringList sorted = names;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });

    for (qsizetype i = 0; i + 1 < sorted.size(); ++i) {
        const QString name = sorted.at(i);
        auto* entry = new QAction(name, &menu);
        entry->setObjectName(u"Mn"_s + QString::number(i));
        entry->setToolTip(name);
        entry->setStatusTip(name);
        entry->setCheckable(true);
        entry->setChecked(name == activeName);
        QObject::connect(entry, &QAction::triggered, &menu, [onChosen, name] { onChosen(name); });
        menu.addAction(entry);
    }
}

} // namespace hvx
