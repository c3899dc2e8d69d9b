/*
 * Turns the directory and product sites into root URLs and builds addresses on them.
 * fromEnvironment takes each site from the option, then the environment variable, then a built-in
 * default. The constructor strips each one to its scheme, host and port.
 */
#include "Sites.h"

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

QUrl siteRoot(const QString& site)
{
    const QString address = site.contains(u"://"_s) ? site : u"https://"_s + site;
    QUrl url(address, QUrl::StrictMode);
    url.setPath({});
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QString rootText(const QUrl& root)
{
    // Without the trailing slash, appending a path that begins with "/" does not double it.
    return root.toString(QUrl::FullyEncoded | QUrl::StripTrailingSlash);
}

} // namespace

Sites::Sites(const QString& directorySite, const QString& productSite)
    : m_directory(siteRoot(directorySite)), m_product(siteRoot(productSite))
{}

Sites Sites::fromEnvironment(const QString& directoryOption, const QString& productOption)
{
    const auto pick = [](const QString& option, const char* variable, const QString& fallback) {
        // An empty option counts as not given.
        if (!option.isEmpty())
            return option;
        const QString fromEnvironment = qEnvironmentVariable(variable);
        return fromEnvironment.isEmpty() ? fallback : fromEnvironment;
    };
    return Sites(pick(directoryOption, "HARVEXA_DIRECTORY_SITE", u"www.yellowpages.com"_s),
                 pick(productOption, "HARVEXA_PRODUCT_SITE", u"https://www.harvexa.example"_s));
}

QString Sites::sampleSearchAddress() const
{
    return rootText(m_directory) + u"/search?search_terms=Ramada&geo_location_terms=Los+Angeles%2C+CA"_s;
}

QString Sites::productAddress(const QString& path) const
{
    // An empty path gives the bare root.
    return rootText(m_product) + path;
}

} // namespace hvx
