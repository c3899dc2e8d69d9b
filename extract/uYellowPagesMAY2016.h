#pragma once

// The listing record: one listing block of the page text parsed into the fields of a business.
//
//     TYellowPagesEntry entry(block);
//     entry.Execute();
//     entry.fNameOnly();   // "Harris Teeter"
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

class TYellowPagesEntry final {
public:
    explicit TYellowPagesEntry(const QString& FullEntry);

    // Parses the block once and fills the fields. Errors (an exhausted pattern engine, memory) are
    // not caught: they leave the record partly filled and reach the caller.
    void Execute();
    // The first step alone: turns every microdata attribute in the markup into a tagged line. The
    // value is read as the page's text: "Washington,&nbsp;" gives "Washington,\u00A0".
    void DoItemprops();

    // The working text: the block, with the values already taken replaced by markers such as
    // "<PHONE>" and "<ZIP>".
    const QString& fFullEntry() const { return _fFullEntry; }
    const QString& fNameOnly() const { return _fFullName; }
    const QString& fFullNameANDAddress() const { return _fFullAddress; }
    // Address values are trimmed, with runs of white space made one space.
    const QString& fStreet() const { return _fStreet; }
    // Five digits or ZIP+4 ("94110", "94110-1234"), from where the state comes from; begins with a
    // no-break space (U+00A0) when it came from a "postalCode" line.
    const QString& fZIP() const { return _fZIP; }
    // The city alone: a locality "San Francisco, CA 94110" gives "San Francisco" here and its state
    // and ZIP code to those fields, unless the page names them elsewhere.
    const QString& fCity() const { return _fCity; }
    const QString& fPhone() const { return _fPhone; }
    // The categories, comma separated: run-together names are split before each capital that
    // follows a lower-case letter ("PizzaItalian Restaurants" gives "Pizza, Italian Restaurants").
    const QString& fProducts() const { return _fProducts; }
    const QString& fTollFree() const { return _fTollFree; }
    const QString& fFax() const { return _fFax; }
    const QString& fHTTP() const { return _fHTTP; }
    const QString& fYPHTTP() const { return _fYPHTTP; }
    const QString& fEmail() const { return _fEmail; }
    const QString& fRegion() const { return _fregion; }
    // Never filled: the result pages carry no coordinates in the text the parser reads.
    const QString& flongitude() const { return _flongitude; }
    const QString& flatitude() const { return _flatitude; }
    // From a one-line address that ends in state and ZIP code; else the region line as the page
    // writes it; else the state code (two capitals) that ends the locality.
    const QString& fstate() const { return _fstate; }

    // The twelve result fields as a record, in column order: name, phone, street, ZIP, city, state,
    // web site, listing page, e-mail, longitude, latitude, categories.
    ListingRecord record() const;

private:
    // Takes group `group` of the first match of `pattern` in the subject into `field`, and marks
    // every occurrence of the whole match in the working text with `marker` (when given).
    bool take(const Pattern& pattern, int group, QString& field, QStringView marker = {});
    void parseAddress();
    void takeEmail();

    QString _fFullEntry;
    QString _fFullName;
    QString _fFullAddress;
    QString _fStreet;
    QString _fAddress;
    QString _fZIP;
    QString _fCity;
    QString _fPhone;
    QString _fProducts;
    QString _fTollFree;
    QString _fFax;
    QString _fHTTP;
    QString _fYPHTTP;
    QString _fEmail;
    QString _fregion;
    QString _flongitude;
    QString _flatitude;
    QString _fstate;
    // Street and city of a one-line address, for listings without street and locality lines.
    QString m_addressLineStreet;
    QString m_addressLineCity;

    // What the field searches read: the block once the microdata lines are made. The markers written
    // into the working text afterwards do not change it.
    QString m_subject;
};

} // namespace hvx
