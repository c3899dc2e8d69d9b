#pragma once

// The listing parser: one listing block of the page text parsed into the fields of a business.
//
//     ListingParser parser(block);
//     parser.parse();
//     parser.name();       // "Harris Teeter"
//     parser.record();     // all twelve fields
//
// Parsing is a fixed sequence of regular-expression searches. First the microdata in the block's
// markup (itemprop="telephone">(202) 589-0351<) is turned into tagged lines of their own
// ("telephone: (202) 589-0351"); since the container's markup comes early in the block, those lines
// usually come before the class lines and win. Then each field takes the first line with its tag.
// A field whose tag is missing stays empty; only the first line of each tag counts.

#include <extract/ListingRecord.h>

#include <QString>

namespace hvx {

class Pattern;

class ListingParser final {
public:
    explicit ListingParser(const QString& block);

    // Parses the block once and fills the fields. Errors (an exhausted pattern engine, memory) are
    // not caught: they leave the record partly filled and reach the caller.
    void parse();
    // The first step alone: turns every microdata attribute in the markup into a tagged line. The
    // value is read as the page's text: "Washington,&nbsp;" gives "Washington,\u00A0".
    void turnMicrodataIntoLines();

    // The working text: the block, with the values already taken replaced by markers such as
    // "<PHONE>" and "<ZIP>".
    const QString& workingText() const { return m_workingText; }
    const QString& name() const { return m_name; }
    const QString& phone() const { return m_phone; }
    // Address values are trimmed, with runs of white space made one space.
    const QString& street() const { return m_street; }
    // Five digits or ZIP+4 ("94110", "94110-1234"), from where the state comes from; begins with a
    // no-break space (U+00A0) when it came from a "postalCode" line.
    const QString& zip() const { return m_zip; }
    // The city alone: a locality "San Francisco, CA 94110" gives "San Francisco" here and its state
    // and ZIP code to those fields, unless the page names them elsewhere.
    const QString& city() const { return m_city; }
    // From a one-line address that ends in state and ZIP code; else the region line as the page
    // writes it; else the state code (two capitals) that ends the locality.
    const QString& state() const { return m_state; }
    const QString& webSite() const { return m_webSite; }
    const QString& listingPage() const { return m_listingPage; }
    const QString& email() const { return m_email; }
    // Never filled: the result pages carry no coordinates in the text the parser reads.
    const QString& longitude() const { return m_longitude; }
    const QString& latitude() const { return m_latitude; }
    // The categories, comma separated: run-together names are split before each capital that
    // follows a lower-case letter ("PizzaItalian Restaurants" gives "Pizza, Italian Restaurants").
    const QString& categories() const { return m_categories; }

    // The twelve result fields as a record, in column order: name, phone, street, ZIP, city, state,
    // web site, listing page, e-mail, longitude, latitude, categories.
    ListingRecord record() const;

private:
    // Takes group `group` of the first match of `pattern` in the subject into `field`, and marks
    // every occurrence of the whole match in the working text with `marker` (when given).
    bool take(const Pattern& pattern, int group, QString& field, QStringView marker = {});
    void parseAddress();
    void takeEmail();

    QString m_workingText;
    QString m_name;
    QString m_phone;
    QString m_street;
    QString m_zip;
    QString m_city;
    QString m_state;
    QString m_webSite;
    QString m_listingPage;
    QString m_email;
    QString m_longitude;
    QString m_latitude;
    QString m_categories;
    // Street and city of a one-line address, for listings without street and locality lines.
    QString m_addressLineStreet;
    QString m_addressLineCity;

    // What the field searches read: the block once the microdata lines are made. The markers written
    // into the working text afterwards do not change it.
    QString m_subject;
};

} // namespace hvx
