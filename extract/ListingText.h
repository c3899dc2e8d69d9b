#pragma once

// The page text of a directory result page: one or more tagged lines for every element whose class
// attribute is exactly one of the listing classes, and a separator line holding "§" for every listing
// container (class "info"). Lines end with CR LF; values copied from the page (inner text, markup,
// link addresses) keep their own line breaks.
//
// For a container holding a "business-name" link, a "phones phone primary" element and a
// "street-address" element, the block after the "§" reads:
//
//     +--+-+- org: <the container's text without line breaks>
//     <the container's markup>
//     business-namenameH: <the link's markup>
//     business-namename: <the link's text>
//     YPage: <the link's absolute address>
//     business-name: <the link's text>
//     phones phone primary: <the phone>
//     street-address: <the street>
//     -+                                  (start of the next separator line)

#include <QStringList>
#include <QStringView>

#include <array>
#include <stdexcept>

namespace hvx {

class HtmlDocument;

// The class attribute values that count, in the order they are compared. A value matches only when
// the whole attribute equals it, case included: "phones phone primary" is one entry.
inline constexpr std::array<QStringView, 19> ListingClassNames = {u"info",
                                                                  u"postalCode",
                                                                  u"number",
                                                                  u"street-address",
                                                                  u"locality",
                                                                  u"region",
                                                                  u"email",
                                                                  u"website",
                                                                  u"phone",
                                                                  u"phones phone primary",
                                                                  u"latitude",
                                                                  u"longitude",
                                                                  u"features",
                                                                  u"categories",
                                                                  u"business-name",
                                                                  u"name",
                                                                  u"n",
                                                                  u"track-visit-website",
                                                                  u"adr"};

// What the page text takes of an element of a listing class (see appendLines in ListingText.cpp): the
// markup of these, and the rendered text of all the others but the last four of these (their markup
// or link address only). A reader that fetches values ahead (the live engine) fetches just these.
inline constexpr std::array<QStringView, 7> ListingMarkupClassNames = {
    u"info", u"business-name", u"name", u"n", u"features", u"website", u"email"};
inline constexpr std::array<QStringView, 4> ListingClassNamesWithoutText = {u"features", u"website", u"email",
                                                                            u"track-visit-website"};

// The separator that starts every listing container, and the character the page text is cut at.
inline constexpr QChar ListingSeparator = u'§';

// A listing block is parsed from its first 10000 UTF-16 code units only.
inline constexpr qsizetype ListingBlockLimit = 10000;

// A page that cannot be read as a result page. The message is shown to the user as it stands.
class ExtractionError : public std::runtime_error {
public:
    explicit ExtractionError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The page text of the document: every element inside the body, in document order. Only what the
// blocks keep is copied: past ListingBlockLimit units after a "§" (or from the start of the text)
// nothing is, up to the next "§", so nested containers that each hold the rest of the page cost no
// more than their blocks keep. Cut into blocks and each block cut to ListingBlockLimit, the text
// reads as if everything had been copied. Throws
// ExtractionError "Invalid HTML document" without a document and "Can't find <body> element" without
// a body; engine failures (EngineError) pass through, among them a "track-visit-website" element that
// is not a link. On failure there is no partial text.
QString ExtractListingText(HtmlDocument* document);

// Cuts the page text at every "§". Always at least one block: a text without "§" (the empty text
// included) is one block; empty pieces count.
QStringList CutListingBlocks(const QString& pageText);

} // namespace hvx
