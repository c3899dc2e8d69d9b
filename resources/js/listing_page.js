// Reads a listing's own page for Harvexa: the business's e-mail address and web site. Runs in the
// application's own JavaScript world once the page has loaded, and returns
// { email: '...', webSite: '...' }, an empty text for what the page does not hold.
(function () {
    'use strict';

    // "mailto:info%40example.com?subject=Hello" → "info@example.com": the address alone, as a person
    // would type it. A malformed escape is kept as the page wrote it rather than losing the address.
    function mailAddress(href) {
        let address = href.trim().replace(/^mailto:/i, '');
        const query = address.indexOf('?');
        if (query >= 0)
            address = address.slice(0, query);
        try {
            address = decodeURIComponent(address);
        } catch (e) {
            // Keep it undecoded.
        }
        return address.trim();
    }

    function email() {
        for (const link of document.querySelectorAll('a.email-business')) {
            const href = link.getAttribute('href') || '';
            if (/^\s*mailto:/i.test(href)) {
                const address = mailAddress(href);
                if (address)
                    return address;
            }
        }
        return '';
    }

    // The "Visit Website" button; pages without it may still list the site among their details.
    function webSite() {
        for (const link of document.querySelectorAll('a.website-link, #details-card .website a')) {
            if (/^https?:$/.test(link.protocol))
                return link.href;
        }
        return '';
    }

    return { email: email(), webSite: webSite() };
})()
