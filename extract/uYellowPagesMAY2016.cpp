#include "uYellowPagesMAY2016.h"

#include <extract/Pattern.h>
#include <extract/TextHelpers.h>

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

} // namespace

TYellowPagesEntry::TYellowPagesEntry(const QString& FullEntry) : _fFullEntry(FullEntry) {}

void TYellowPagesEntry::DoItemprops()
{
    _fFullEntry = itempropPattern().replaceAll(_fFullEntry, [](const PatternMatch& m) {
        QString line = m.captured(1);
        line.prepend(u'\n').append(u": ").append(m.captured(2)).append(u'\n');
        return line;
    });
}

bool TYellowPagesEntry::take(const Pattern& pattern, int group, QString& field, QStringView marker)
{
    const auto match = pattern.search(m_subject);
    if (!match)
        return false;
    field = match->captured(group);
    if (!marker.isNull())
        _fFullEntry.replace(match->captured(), marker.toString());
    return true;
}

void TYellowPagesEntry::Execute()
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

    DoItemprops();
    m_subject = _fFullEntry;

    take(name, 1, _fFullName);
    take(phone, 2, _fPhone, u"<PHONE>");
    if (take(postalCode, 1, _fZIP, u"<ZIP>"))
        _fZIP.prepend(NoBreakSpace);
    if (take(categories, 1, _fProducts)) {
        _fProducts = camelCase.replaceAll(_fProducts, [](const PatternMatch& m) {
            return m.captured(1).append(u", ").append(m.captured(2));
        });
    }
    take(region, 1, _fstate, u"<state>");
    take(site, 1, _fHTTP, u"<fHTTP>");
    take(locality, 1, _fCity, u"<CITY>");
    parseAddress();
    take(street, 1, _fStreet, u"<STREET>");
    take(listingPage, 1, _fYPHTTP);
    takeEmail();
}

// A one-line address such as "5006 Mission St, San Francisco, CA 94112" carries the state and ZIP
// code at its end; where it does, they override what the microdata and class lines gave. Only the
// first line of the address is searched.
void TYellowPagesEntry::parseAddress()
{
    static const Pattern address(u"adr:(.+)");
    static const Pattern stateAndZip(u"([A-Z][A-Z]) ([0-9][0-9][0-9][0-9][0-9])");

    const auto addressLine = address.search(m_subject);
    if (!addressLine)
        return;
    const QString text = addressLine->captured(1);
    if (const auto match = stateAndZip.search(text)) {
        _fstate = match->captured(1);
        _fZIP = match->captured(2);
    }
}

// The e-mail is looked for in the working text, after the phone, ZIP, state, site, city and street
// were replaced by markers, so none of them can be mistaken for it.
void TYellowPagesEntry::takeEmail()
{
    _fEmail = ExtractEmail(_fFullEntry);
    if (!_fEmail.isEmpty())
        _fFullEntry.replace(_fEmail, u"<YP@>"_s);
}

} // namespace hvx
