#!/usr/bin/python3
"""A peer baseline for `harvexa --extract`: saved result pages read the way open-source scrapers of the
directory read them, with lxml.html and one XPath per field, written as the same twelve quoted CSV
columns with CR LF.

    lxml_reader.py [--base-url URL] FILE... > lines.csv

Only for the extraction benchmark (bench_extraction_peer.py): it covers the markup of the saved pages
in tests/fixtures/real, not every form the directory has had.
"""

import csv
import sys

import lxml.html

LISTING = "//div[contains(concat(' ', normalize-space(@class), ' '), ' v-card ')]"
NAME = ".//a[contains(@class, 'business-name')]//text()"
LISTING_PAGE = ".//a[contains(@class, 'business-name')]/@href"
PHONE = ".//div[contains(@class, 'phone')]/text()"
STREET = ".//*[contains(@class, 'street-address')]//text()"
LOCALITY = ".//*[contains(@class, 'locality')]//text()"
REGION = ".//*[@itemprop='addressRegion']//text()"
POSTAL_CODE = ".//*[@itemprop='postalCode']//text()"
FLAT_ADDRESS = ".//p[contains(@class, 'adr')][not(*)]/text()"
WEBSITE = ".//a[contains(@class, 'track-visit-website') or normalize-space(text())='Website']/@href"
CATEGORIES = ".//div[contains(@class, 'categories')]/a//text()"
EMAIL = ".//a[starts-with(@href, 'mailto:')]/@href"


def first(node, path):
    values = node.xpath(path)
    return " ".join(values[0].split()) if values else ""


def joined(node, path, separator=" "):
    return separator.join(" ".join(value.split()) for value in node.xpath(path) if value.strip())


def split_locality(text):
    """'San Francisco, CA 94114' -> city, state, ZIP."""
    city, _, rest = text.rpartition(",")
    parts = rest.split()
    state = parts[0] if parts else ""
    zip_code = parts[1] if len(parts) > 1 else ""
    return city.strip(), state, zip_code


def read_listing(card):
    street = first(card, STREET)
    locality = first(card, LOCALITY).rstrip(", ")
    region = first(card, REGION)
    zip_code = first(card, POSTAL_CODE)
    if region:
        city = locality
    elif locality:
        city, region, zip_code = split_locality(locality)
    else:
        flat = first(card, FLAT_ADDRESS)
        street, _, rest = flat.partition(",")
        city, region, zip_code = split_locality(rest)
    email = first(card, EMAIL)
    return [
        joined(card, NAME),
        first(card, PHONE),
        street.strip(),
        zip_code,
        city,
        region,
        first(card, WEBSITE),
        first(card, LISTING_PAGE),
        email[len("mailto:"):] if email else "",
        "",
        "",
        joined(card, CATEGORIES, ", "),
    ]


def read_page(path, base_url):
    with open(path, "rb") as page:
        document = lxml.html.fromstring(page.read(), base_url=base_url)
    document.make_links_absolute(base_url, resolve_base_href=True)
    return [read_listing(card) for card in document.xpath(LISTING)]


def main(arguments):
    base_url = None
    if arguments[:1] == ["--base-url"]:
        base_url, arguments = arguments[1], arguments[2:]
    if not arguments:
        sys.exit("lxml_reader.py: needs at least one FILE")
    writer = csv.writer(sys.stdout, quoting=csv.QUOTE_ALL, lineterminator="\r\n")
    for path in arguments:
        writer.writerows(read_page(path, base_url or "file://" + path))


if __name__ == "__main__":
    main(sys.argv[1:])
