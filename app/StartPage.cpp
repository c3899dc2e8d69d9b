#include "StartPage.h"

#include <app/FixedTexts.h>
#include <app/Sites.h>
#include <browser/HtmlDecoding.h>
#include <browser/HtmlTextLoader.h>
#include <browser/ImageSwitchingBrowser.h>

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QtDebug>

#include <array>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// The template's lines, each followed by CR LF, whatever line ends the resource has.
QString withCrLfLines(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        out += QStringView(text).sliced(start, end - start);
        out += u"\r\n";
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
            start = end + 2;
        else
            start = end + 1;
    }
    return out;
}

// The program's logo as an address that needs no network: the SVG itself, in a data: URL.
QString builtInLogoAddress()
{
    QFile file(StartPageLogo);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The start page logo " + StartPageLogo.toStdString() + " cannot be read");
    return u"data:image/svg+xml;base64,"_s + QString::fromLatin1(file.readAll().toBase64());
}

} // namespace

QString BuildStartPage(const Sites& sites, const QString& templatePath)
{
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The start page template " + templatePath.toStdString() + " cannot be read");
    QString page = withCrLfLines(DecodeWindows1252(file.readAll()));

    const std::array<std::pair<QString, QString>, 6> placeholders{{
        {u"$yp$"_s, u"yellow pages (US)"_s},
        {u"$versionyp$"_s, texts::EditionCode},
        {u"$webyp$"_s, sites.directoryHost()},
        {u"$ver$"_s, texts::VersionText},
        // The product site's links carry a placeholder of our own, filled after the template's four.
        {u"$prodsite$"_s, sites.productAddress(QString())},
        {u"$logo$"_s, builtInLogoAddress()},
    }};
    for (const auto& [placeholder, value] : placeholders)
        page.replace(placeholder, value, Qt::CaseSensitive);
    return page;
}

bool ShowStartPage(ImageSwitchingBrowser& browser, QLineEdit* addressBox, const Sites& sites)
{
    // The page is a courtesy: whatever goes wrong, the program carries on without it.
    try {
        QPointer<QLineEdit> box(addressBox);
        if (!LoadHtmlText(browser, BuildStartPage(sites)))
            return false;
        if (box)
            box->setText(sites.sampleSearchAddress());
        return true;
    } catch (const std::exception& error) {
        qWarning("The start page was not shown: %s", error.what());
    } catch (...) {
        qWarning("The start page was not shown");
    }
    return false;
}

} // namespace hvx
