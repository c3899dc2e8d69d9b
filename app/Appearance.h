#pragma once

// The named looks of Harvexa's user interface and the "Appearance" menu that offers them.
//
// Eleven looks are style sheets of our own, each made from the one sheet template and the style's
// palette (StyleTemplate.h; resources/styles, compiled into the program); the twelfth, "Windows", is
// the platform's own look with no sheet at all. Exactly one is active at a time and it applies to the
// whole application, the status window and message boxes included:
//
//     StyleEngine styles(app);
//     if (!styles.setStyle(u"Amethyst Kamri"_s))
//         ...;                                    // unknown name: nothing changed
//     RebuildStyleList(*menu, styles.styleNames(), styles.activeStyleName(),
//                      [&](const QString& name) { styles.setStyle(name); });

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QApplication;
class QMenu;

namespace hvx {

class StyleEngine final {
public:
    // The platform's own look; always known, never has a sheet.
    static const QString SystemStyleName; // "Windows"

    // Takes charge of `app`'s style sheet, which must outlive the engine. Nothing is applied yet: until
    // the first successful setStyle() the active style is "Windows" and the application keeps the
    // sheet it has. While a sheet is applied, Qt::AA_UseStyleSheetPropagationInWidgetStyles is on, so
    // that the font set on a window still reaches its controls.
    explicit StyleEngine(QApplication& app);
    StyleEngine(const StyleEngine&) = delete;
    StyleEngine& operator=(const StyleEngine&) = delete;

    // "Windows" first, then SheetStyleNames().
    QStringList styleNames() const;

    // Makes the style of that name the active one, the name found without regard to case ("cyan
    // night" is "Cyan Night"). Applies its sheet to the whole application; "Windows" gives the
    // platform's look (no sheet before any other style was set, else a sheet without visible rules:
    // Qt 6.4 mishandles a sheet removed while widgets come and go). Returns false and changes nothing for an
    // empty or unknown name, and for a sheet that cannot be made from the program's resources (a warning
    // names the palette and says why). A sheet is made once and kept, so switching back and forth costs
    // only the restyling of the widgets.
    bool setStyle(const QString& name);

    // The active style, spelled as registered ("Cyan Night", never "cyan night").
    QString activeStyleName() const { return m_active; }

private:
    // The sheet of a registered style, made at its first use; nullptr when it cannot be made.
    const QString* sheet(const QString& registeredName);

    QApplication& m_app;
    QString m_active = SystemStyleName;
    QHash<QString, QString> m_sheets;
};

// The eleven styles drawn by a sheet, in the order of the one table that registers them:
// "Amethyst Kamri", "Aqua Light Slate", "Cyan Dusk", "Cyan Night", "Emerald Light Slate",
// "Iceberg Classico", "Lavender Classico", "Light", "Luna", "Smokey Quartz Kamri", "Turquoise Gray".
QStringList SheetStyleNames();

// The application's one style engine, made over the running QApplication at first use.
StyleEngine& ApplicationStyles();

// Rebuilds the style list of the "Appearance" menu: removes every entry the menu has, sorts `names`
// case-insensitively by the user's locale, and adds each name but the last in sorted order (with the
// engine's names that is "Windows": the platform look is not offered in the menu) as a checkable entry
// with objectName "Mn0", "Mn1", ..., text, tool tip and status tip the name, checked when the name
// equals `activeName` exactly. Choosing an entry calls `onChosen` with its name.
//
// Entries of an earlier rebuild are deleted once control returns to the event loop, so a rebuild may
// run from inside the handler of one of them.
void RebuildStyleList(QMenu& menu, const QStringList& names, const QString& activeName,
                      const std::function<void(const QString&)>& onChosen);

} // namespace hvx
