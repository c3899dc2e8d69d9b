#include "ListingParser.h"

#include <browser/CharacterReferences.h>
#include <extract/Pattern.h>
#include <extract/TextHelpers.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr QChar NoBreakSpace = u'\u00A0';

// Each pattern is compiled once per process, at its first use.
const Pattern& itempropPattern()
{
    // The quotes are optional so that unquoted attributes count too; the "<" or "/" that ends the
    // value is consumed with it.
    static const Pattern p(u"itemprop=\"?(.+?)\"?>(.+?)[</]", Pattern::CaseInsensitive | Pattern::Extended);
    return p;
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

// A microdata value is cut from the markup, where the page's text still carries its character
// references. A line break that a reference stands for ("&#10;") becomes a space: every field takes
// its value to the end of the line, so the value has to stay on one.
QString markupValue(QStringView markup)
{
    QString value = DecodeCharacterReferences(markup);
    for (QChar& c : value) {
        if (isLineBreak(c))
            c = u' ';
    }
    return value;
}

// Trimmed, runs of white space (the no-break space too) made one space, and the commas the pages
// write after a city ("Washington,&nbsp;") dropped.
QString cleanAddressText(QStringView text)
{
    QString clean = text.toString().simplified();
    while (clean.endsWith(u',')) {
        clean.chop(1);
        clean = clean.trimmed();
    }
    return clean;
}

struct Place {
    QString city;
    QString state;
    QString zip;
};

struct AddressEnd {
    qsizetype start = 0; // where the state code and ZIP code begin, with the comma before them
    QString state;
    QString zip;
};

// The state code and ZIP code (five digits, or ZIP+4) that end an address text of single spaces:
// "San Francisco, CA 94110", "Reno NV 89501-1234".
std::optional<AddressEnd> stateAndZipAtEnd(const QString& text)
{
    static const Pattern p(u"(?:^|(,) ?| )([A-Za-z]{2}) ([0-9]{5}(?:-[0-9]{4})?)$");

    const auto match = p.search(text);
    if (!match)
        return std::nullopt;
    const QString state = match->captured(2);
    // The pages write state codes in capitals. Between a comma and a ZIP code two letters are a
    // state code whatever their case; after a mere space, lower-case ones are more likely the end of
    // a sentence ("Serving the area in 30305").
    if (match->captured(1).isEmpty() && state != state.toUpper())
        return std::nullopt;
    return AddressEnd{match->start(), state.toUpper(), match->captured(3)};
}

// The locality as the pages write it: "San Francisco, CA 94110", "Washington, DC" or the city alone.
Place splitLocality(QStringView locality)
{
    static const Pattern stateAtEnd(u", ?([A-Z]{2})$");

    const QString text = locality.toString().simplified();
    if (const auto end = stateAndZipAtEnd(text))
        return {cleanAddressText(QStringView(text).first(end->start)), end->state, end->zip};
    if (const auto match = stateAtEnd.search(text))
        return {cleanAddressText(QStringView(text).first(match->start())), match->captured(1), {}};
    return {cleanAddressText(text), {}, {}};
}

struct AddressLine {
    QString street;
    Place place;
};

// A one-line address, "5006 Mission St, San Francisco, CA 94112": the state and ZIP code at its
// end, the city after the last comma before them, the street before that comma (a street may hold
// commas of its own: "2800 Leavenworth St, Ste 50"). Without a comma before the city there is no
// telling the street from the city, and both stay empty. Nothing without state and ZIP code at
// the end.
std::optional<AddressLine> splitAddressLine(QStringView line)
{
    const QString text = line.toString().simplified();
    const auto end = stateAndZipAtEnd(text);
    if (!end)
        return std::nullopt;
    AddressLine address;
    address.place.state = end->state;
    address.place.zip = end->zip;
    const QString head = cleanAddressText(QStringView(text).first(end->start));
    if (const qsizetype comma = head.lastIndexOf(u','); comma >= 0) {
        address.street = cleanAddressText(QStringView(head).first(comma));
        address.place.city = cleanAddressText(QStringView(head).sliced(comma + 1));
    }
    return address;
}

void fillIfEmpty(QString& field, const QString& value)
{
    if (field.isEmpty())
        field = value;
}

} // namespace

ListingParser::ListingParser(const QString& block) : m_workingText(block) {}

void ListingParser::turnMicrodataIntoLines()
{
    m_workingText = itempropPattern().replaceAll(m_workingText, [](const PatternMatch& m) {
        QString line = m.captured(1);
        line.prepend(u'\n').append(u": ").append(markupValue(m.captured(2))).append(u'\n');
        return line;
    });
}

bool ListingParser::take(const Pattern& pattern, int group, QString& field, QStringView marker)
{
    const auto match = pattern.search(m_subject);
    if (!match)
        return false;
    field = match->captured(group);
    if (!marker.isNull())
        m_workingText.replace(match->captured(), marker.toString());
    return true;
}

void ListingParser::parse()
{
    static const Pattern name(u"namename: (.+)");
    static const Pattern phone(u"(phone|primary): (.+)");
    static const Pattern postalCode(u"postalCode: (.+)");
    static const Pattern categories(u"categories: (.+)");
    static const Pattern camelCase(u"([a-z])([A-Z])");
    static const Pattern region(u"egion: (.+)");
    static const Pattern site(u"site: (.+)");
    static const Pattern locality(u"locality: (.+)");
    static const Pattern street(u"street-address: (.+)");
    static const Pattern listingPage(u"YPage: (.+)");

    turnMicrodataIntoLines();
    m_subject = m_workingText;

    take(name, 1, m_name);
    take(phone, 2, m_phone, u"<PHONE>");
    if (take(postalCode, 1, m_zip, u"<ZIP>"))
        m_zip.prepend(NoBreakSpace);
    if (take(categories, 1, m_categories)) {
        m_categories = camelCase.replaceAll(m_categories, [](const PatternMatch& m) {
            return m.captured(1).append(u", ").append(m.captured(2));
        });
    }
    if (take(region, 1, m_state, u"<state>"))
        m_state = m_state.simplified();
    take(site, 1, m_webSite, u"<fHTTP>");
    if (take(locality, 1, m_city, u"<CITY>")) {
        // The microdata state and ZIP code, where a page has them, stand as they are.
        const Place place = splitLocality(m_city);
        m_city = place.city;
        fillIfEmpty(m_state, place.state);
        fillIfEmpty(m_zip, place.zip);
    }
    parseAddress();
    if (take(street, 1, m_street, u"<STREET>"))
        m_street = cleanAddressText(m_street);
    // Listings that show their address as one line only (the sponsored ones) have no street and
    // locality elements of their own.
    fillIfEmpty(m_street, m_addressLineStreet);
    fillIfEmpty(m_city, m_addressLineCity);
    take(listingPage, 1, m_listingPage);
    takeEmail();
}

// A one-line address such as "5006 Mission St, San Francisco, CA 94112" carries the state and ZIP
// code at its end; where it does, they override what the microdata and class lines gave, and its
// street and city stand in for missing street and locality lines. A state and ZIP code inside the
// line count too, for the state and ZIP alone. Only the first line of the address is searched.
void ListingParser::parseAddress()
{
    static const Pattern address(u"adr:(.+)");
    static const Pattern stateAndZip(u"([A-Z][A-Z]) ([0-9]{5}(?:-[0-9]{4})?)");

    const auto addressLine = address.search(m_subject);
    if (!addressLine)
        return;
    const QString text = addressLine->captured(1);
    if (const auto line = splitAddressLine(text)) {
        m_state = line->place.state;
        m_zip = line->place.zip;
        m_addressLineStreet = line->street;
        m_addressLineCity = line->place.city;
    } else if (const auto match = stateAndZip.search(text)) {
        m_state = match->captured(1);
        m_zip = match->captured(2);
    }
}

// The e-mail is looked for in the working text, after the phone, ZIP, state, site, city and street
// were replaced by markers, so none of them can be mistaken for it.
void ListingParser::takeEmail()
{
    m_email = ExtractEmail(m_workingText);
    if (!m_email.isEmpty())
        m_workingText.replace(m_email, u"<YP@>"_s);
}

ListingRecord ListingParser::record() const
{
    return ListingRecord::fromValues({m_name, m_phone, m_street, m_zip, m_city, m_state, m_webSite, m_listingPage,
                                      m_email, m_longitude, m_latitude, m_categories});
}

} // namespace hvx
