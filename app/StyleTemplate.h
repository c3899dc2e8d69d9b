#pragma once

// The eleven style sheets are one template filled in from a palette per style: a rule is written
// once, and a style is only what sets it apart (colours, gradients, borders, radii, pictures).
//
// The template (resources/styles/template.qss) is a style sheet with tokens:
//   @name@                 anywhere in a line: the palette's value of that name, as written there;
//   @if name@ ... @end@    whole lines: the lines between are kept when the palette's `name` is "yes"
//                          and left out when it is "no"; an "@else@" line between keeps what follows
//                          it in the other case. Blocks do not nest;
//   @# ...                 a whole line of notes for whoever edits the template, left out.
//
// A palette (resources/styles/<style>.palette) opens with the style's comment block, the value of
// "about", then gives one value a line, "name: value", the value running to the end of the line;
// blank lines are free:
//
//     /* Luna
//      * ...
//      */
//
//     slim-scroll-bars: no
//     window:           #ece9d8
//
// Filling is strict both ways, so that a misspelt name cannot quietly drop a rule or a colour: every
// token kept must have a value, and every value must be used by a line that is kept.

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace hvx {

// Names and their values; "about" is the comment block the palette opens with.
using StylePalette = QHash<QString, QString>;

// The palette written in `text`; std::nullopt when it is malformed, with `error` saying where and why
// ("line 20: \"window #ece9d8\" is not name: value").
std::optional<StylePalette> ParseStylePalette(QStringView text, QString& error);

// `templateText` with its tokens replaced and its blocks decided by `palette`; std::nullopt when the
// two do not fit together, with `error` saying where and why ("template line 12: the palette has no
// value for menu-bar", "the template uses no menu-bar-hover").
std::optional<QString> FillStyleTemplate(QStringView templateText, const StylePalette& palette,
                                         QString& error);

} // namespace hvx
