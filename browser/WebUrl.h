#pragma once

// Link addresses as a browser resolves them. QUrl follows RFC 3986, and a page's links are written
// for browsers: they trim blanks, turn backslashes into slashes, drop default ports, give an empty
// path a "/", resolve "http:foo" against an http page and percent-encode a different set of
// characters in each part. The static engine must report the same `href` as Chromium, so it parses
// link addresses with this small implementation of the browsers' URL parser instead.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace hvx::detail {

class WebUrl final {
public:
    // How the query of a parsed address is percent-encoded: browsers use the page's encoding.
    enum class QueryEncoding { Utf8, Windows1252 };

    // Parses `input` (an attribute value as written) against `base`; nullopt when the result is not a
    // valid address ("https://", "http://h:99999/", a relative address without a usable base).
    // Example: parse(u" ../b c", &[http://h/a/x]) gives "http://h/b%20c".
    static std::optional<WebUrl> parse(QStringView input, const WebUrl* base = nullptr,
                                       QueryEncoding queryEncoding = QueryEncoding::Utf8);

    // The address as browsers serialise it (what `a.href` returns).
    QString toString() const;
    // Lower-case scheme without ':' ("https", "javascript").
    const QString& scheme() const { return m_scheme; }

private:
    friend class WebUrlParser;

    QString m_scheme;
    QString m_username;
    QString m_password;
    std::optional<QString> m_host; // serialised host; "" for file URLs without host
    int m_port = -1;
    bool m_hasOpaquePath = false;
    QString m_opaquePath;
    QStringList m_path;
    std::optional<QString> m_query;
    std::optional<QString> m_fragment;
};

} // namespace hvx::detail
