#pragma once

// The two web sites the program talks to: the directory it harvests and our own product site.
//
// The directory site is www.yellowpages.com unless `--directory-site HOST` or HARVEXA_DIRECTORY_SITE
// says otherwise; the product site is https://www.harvexa.example (a reserved name: no stranger's
// server is ever contacted) unless `--product-site URL` or HARVEXA_PRODUCT_SITE says otherwise.
// A directory HOST may carry its scheme and port ("http://127.0.0.1:8080") for a local copy of the
// site; a bare host name means https.

#include <QString>
#include <QUrl>

namespace hvx {

class Sites final {
public:
    Sites() = default;
    Sites(const QString& directorySite, const QString& productSite);

    // Reads the environment; command-line values, when given (not empty), win.
    static Sites fromEnvironment(const QString& directoryOption = {}, const QString& productOption = {});

    // The directory's host name as the user knows it ("www.yellowpages.com").
    QString directoryHost() const { return m_directory.host(); }
    // The sample search on the directory: Ramada in Los Angeles.
    QString sampleSearchAddress() const;

    QString productHost() const { return m_product.host(); }
    // An address on the product site: `path` begins with "/".
    QString productAddress(const QString& path) const;

private:
    QUrl m_directory{QStringLiteral("https://www.yellowpages.com")};
    QUrl m_product{QStringLiteral("https://www.harvexa.example")};
};

} // namespace hvx
