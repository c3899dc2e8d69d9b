#pragma once

// The start page: a page built into the program that explains the three steps of a capture in five
// languages. Its text is a template in the program's resources, filled with the program's texts and
// the sites' addresses, and handed to the browser from memory; nothing is fetched to show it (the
// product site's logo is asked for, but the page's own logo stands in until it comes).

#include <QString>

class QLineEdit;

namespace hvx {

class Sites;
class ImageSwitchingBrowser;

// Where the template lives: the raw resource "HOMEPAGE", Windows-1252 text with CR LF line ends.
inline const QString StartPageTemplate = QStringLiteral(":/HOMEPAGE");

// The logo the page carries itself, so that it has one without a network.
inline const QString StartPageLogo = QStringLiteral(":/startpage/logo.svg");

// The filled page. The template's lines are joined again with CR LF after every line, the last
// included, and its placeholders are replaced, each at every occurrence and case-sensitively, in
// this order:
//     "$yp$"        "yellow pages (US)"
//     "$versionyp$" the edition code ("US-YP")
//     "$webyp$"     the directory's host name, without scheme (links are "http://$webyp$")
//     "$ver$"       the version text
//     "$prodsite$"  the product site's address without a final "/" ("https://www.harvexa.example"),
//                   in front of the paths of its home, feedback and logo addresses
//     "$logo$"      the program's own logo (resources/logo.svg) as a data: address, which the page
//                   shows until the product site's logo has loaded and keeps when it cannot load
// Throws std::runtime_error when the template or the logo cannot be read from the resources.
QString BuildStartPage(const Sites& sites, const QString& templatePath = StartPageTemplate);

// What "Go to Start Page (HVX)" and the Home button do: builds the page, loads it into `browser`
// (whose location then stays "about:blank") and puts the sample search address into `addressBox`.
// Any failure (the template missing, the browser gone or giving no document) ends it silently: the
// browser shows what it showed before, at most an empty page, and the address box keeps its text.
// True when the page was handed to the browser. Events are delivered while the blank page loads, so
// the browser or the address box may be destroyed meanwhile; both are guarded.
bool ShowStartPage(ImageSwitchingBrowser& browser, QLineEdit* addressBox, const Sites& sites);

} // namespace hvx
