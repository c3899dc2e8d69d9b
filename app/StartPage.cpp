#include "StartPage.h"

#include <app/FixedTexts.h>
#include <app/Sites.h>
#include <browser/uAddHTML.h>
#include <browser/uNoPixBrowser.h>

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QtDebug>

#include <array>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// 0x80-0x9F of Windows-1252; the five bytes the code page leaves undefined keep their own value, as
// the system's conversion does. Every other byte is the character of the same value.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text[i] = QChar(byte >= 0x80 && byte <= 0x9F ? Windows1252High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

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

} // namespace

QString BuildStartPage(const Sites& sites, const QString& templatePath)
{
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The start page template " + templatePath.toStdString() + " cannot be read");
    QString page = withCrLfLines(fromWindows1252(file.readAll()));

    const std::array<std::pair<QString, QString>, 5> placeholders{{
        {u"$yp$"_s, u"yellow pages (US)"_s},
        {u"$versionyp$"_s, texts::EditionCode},
        {u"$webyp$"_s, sites.directoryHost()},
        {u"$ver$"_s, texts::VersionText},
        // The product site's links carry a placeholder of our own, filled after the template's four.
        {u"$prodsite$"_s, sites.productAddress(QString())},
    }};
    for (const auto& [placeholder, value] : placeholders)
        page.replace(placeholder, value, Qt::CaseSensitive);
    return page;
}

bool ShowStartPage(TNoPixWebBrowser& browser, QLineEdit* addressBox, const Sites& sites)
{
    // The page is a courtesy: whatever goes wrong, the program carries on without it.
    try {
        QPointer<QLineEdit> box(addressBox);
        if (!AddHTML(browser, BuildStartPage(sites)))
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
