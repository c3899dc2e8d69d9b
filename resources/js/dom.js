// Reads the page for Harvexa. Runs in the application's own JavaScript world, so the page's scripts
// can neither see nor redefine these helpers; the DOM itself is shared with the page.
//
// A "snapshot" fixes the list of the document's elements when it is taken, so that an element keeps
// its index across calls. Each call names its snapshot; a snapshot of an older document is gone
// after a navigation, since every document gets a fresh world.
(function () {
    'use strict';

    const MaxSnapshots = 8;
    const BodyStyleProperties = ['borderStyle', 'overflow'];
    const snapshots = new Map();
    // A property of the document in this world only: the page cannot see or fake it.
    const LoaderStamp = '__harvexaLoaderStamp';
    let nextId = 1;

    function snapshot(id) {
        const found = snapshots.get(id);
        if (!found)
            throw new Error('The page has changed since it was read');
        return found;
    }

    function element(id, index) {
        const found = snapshot(id).elements[index];
        if (!found)
            throw new Error('No element at index ' + index);
        return found;
    }

    function classOf(node) {
        const value = node.getAttribute('class');
        return value === null ? '' : value;
    }

    const readers = {
        innerText: (node) => (typeof node.innerText === 'string' ? node.innerText : node.textContent || ''),
        outerHTML: (node) => node.outerHTML,
        href: (node) => node.href || '',
    };

    // The document's elements in tree order (the order of getElementsByTagName('*')), and for each
    // one past the last element inside it: an element's descendants are the elements in between.
    // A loop rather than recursion: a page nested deeper than the call stack is still read.
    function listElements() {
        const elements = [];
        const ends = [];
        const open = [];
        let node = document.documentElement;
        while (node) {
            open.push(elements.length);
            elements.push(node);
            ends.push(0);
            if (node.firstElementChild) {
                node = node.firstElementChild;
                continue;
            }
            // Close the element and each ancestor whose last element this was.
            for (;;) {
                ends[open.pop()] = elements.length;
                if (!open.length) {
                    node = null;
                    break;
                }
                if (node.nextElementSibling) {
                    node = node.nextElementSibling;
                    break;
                }
                node = node.parentElement;
            }
        }
        return { elements, ends };
    }

    function isHtml(node) {
        return node.namespaceURI === 'http://www.w3.org/1999/xhtml';
    }

    // Whether the plan of a read asks for an element's text (`text`) and its markup (`markup`): every
    // element, or those with one of the classes (the whole attribute) or tag names listed for it.
    function planned(plan) {
        const wants = (selection) => {
            if (plan.every)
                return () => true;
            const classes = new Set(selection.classes);
            const tags = new Set(selection.tags);
            return (tagName, className) => classes.has(className) || tags.has(tagName);
        };
        return { text: wants(plan.text), markup: wants(plan.markup) };
    }

    const Whitespace = /\s/;
    const Ascii = /^[\x00-\x7f]*$/;

    // False only when a link's rendered text cannot be `text`; the text is then not read, which is
    // what makes the link test cheap. The rendered text (innerText) is made of the element's own text
    // nodes, never of a shadow tree, a form control's value or an image's alternative text; rendering
    // drops characters (hidden or collapsed ones), adds white space (line breaks, tabs) and changes
    // case (text-transform), which maps an ASCII character to an ASCII one. So when the text content
    // is all ASCII, the non-blank characters of an ASCII `text` must appear in it in order, whatever
    // their case. Any other character may map to ASCII ones: such a link is read to be sure.
    function mayRenderAs(node, text) {
        if (!Ascii.test(text))
            return true;
        const content = node.textContent;
        if (!Ascii.test(content))
            return true;
        const lower = content.toLowerCase();
        let at = 0;
        for (const c of text.toLowerCase()) {
            if (Whitespace.test(c))
                continue;
            at = lower.indexOf(c, at) + 1;
            if (at === 0)
                return false;
        }
        return true;
    }

    // The link test of a read: whether a link's rendered text is exactly `test.text` or its markup
    // contains `test.needle`. `text` is the link's rendered text when the read takes it along anyway;
    // `enclosing` the entry of an element that holds the link (or of the link), when the read took its
    // markup along: the link's markup is part of that, so a needle that it lacks the link lacks too.
    function linkMatches(node, test, text, enclosing) {
        if (text === undefined && mayRenderAs(node, test.text))
            text = readers.innerText(node);
        if (text === test.text)
            return true;
        if (enclosing) {
            if (enclosing.holdsNeedle === undefined)
                enclosing.holdsNeedle = enclosing.markup.includes(test.needle);
            if (!enclosing.holdsNeedle)
                return false;
        }
        return readers.outerHTML(node).includes(test.needle);
    }

    // The markups of the planned elements, in tree order. The markup of an element inside another
    // planned element is part of that one's markup: it goes as [that element's index, offset, length],
    // so that a listing's markup is sent once, not once more for each of its planned elements.
    class MarkupList {
        constructor(ends) {
            this.ends = ends;
            this.entries = [];
            this.enclosing = [];
        }

        add(index, markup) {
            const outer = this.innermost(index);
            const offset = outer ? outer.markup.indexOf(markup, outer.cursor) : -1;
            if (offset >= 0) {
                this.entries.push([outer.index, offset, markup.length]);
                outer.cursor = offset + markup.length;
            } else {
                this.entries.push(markup);
            }
            this.enclosing.push({ index, markup, cursor: 0, holdsNeedle: undefined });
        }

        // The entry of the element added last that holds the element at `index` (or is it), if any.
        // Asked in tree order, like add().
        innermost(index) {
            while (this.enclosing.length && this.ends[this.enclosing[this.enclosing.length - 1].index] <= index)
                this.enclosing.pop();
            return this.enclosing[this.enclosing.length - 1];
        }

    }

    // Numbers the distinct tag names and classes, which repeat across a page's elements.
    class NameTable {
        constructor() {
            this.numbers = new Map();
            this.names = [];
        }

        number(name) {
            let found = this.numbers.get(name);
            if (found === undefined) {
                found = this.names.length;
                this.numbers.set(name, found);
                this.names.push(name);
            }
            return found;
        }
    }

    // The text of open()'s answer: integers as "123," and strings as their length in UTF-16 units, a
    // colon and the string, so that the program takes it apart without a JSON parser and copies each
    // string once; see WebEngineHtmlEngine.cpp, AnswerReader.
    class AnswerWriter {
        constructor() {
            this.parts = [];
        }

        integer(value) {
            this.parts.push(value, ',');
        }

        string(value) {
            this.parts.push(value.length, ':', value);
        }

        // One joined text rather than a part per number: a page has thousands of them.
        integers(values) {
            this.integer(values.length);
            if (values.length)
                this.parts.push(values.join(','), ',');
        }

        strings(values) {
            this.integer(values.length);
            for (const value of values)
                this.string(value);
        }

        // A count, then `write` for each item.
        list(items, write) {
            this.integer(items.length);
            items.forEach(write);
        }

        // A MarkupList entry: "s" and the markup, or "p" and [element, offset, length].
        markup(entry) {
            if (typeof entry === 'string') {
                this.parts.push('s');
                this.string(entry);
            } else {
                this.parts.push('p');
                entry.forEach((value) => this.integer(value));
            }
        }

        text() {
            return this.parts.join('');
        }
    }

    return {
        // Every element of the document in tree order with its tag, class and the elements inside it;
        // the rendered text and markup of the elements that `plan` names ({ every: true } or
        // { text: { classes, tags }, markup: { classes, tags } }); when the plan has a link test
        // ({ text, needle }), which links pass it (see linkMatches); and the address of each link
        // that the plan's elements hold or that passes the test (of every link for { every: true }),
        // which is what a reader of those elements asks for. One text (AnswerWriter), so that reading
        // a page is one round trip to its process however many elements it has.
        open(plan) {
            const { elements, ends } = listElements();
            const id = nextId++;
            snapshots.set(id, { elements });
            if (snapshots.size > MaxSnapshots)
                snapshots.delete(snapshots.keys().next().value);

            const tags = elements.map((node) => node.tagName);
            const classes = elements.map(classOf);
            const wanted = planned(plan);
            const linkTest = plan.link || null;
            const textRead = [];
            const texts = [];
            const markupRead = [];
            const markups = new MarkupList(ends);
            const foreign = [];
            const links = [];
            const hrefRead = [];
            // One past the last element inside the planned elements met so far.
            let plannedUntil = 0;
            elements.forEach((node, i) => {
                let text;
                const textWanted = wanted.text(tags[i], classes[i]);
                if (textWanted) {
                    text = readers.innerText(node);
                    textRead.push(i);
                    texts.push(text);
                }
                const markupWanted = wanted.markup(tags[i], classes[i]);
                if (markupWanted) {
                    markupRead.push(i);
                    markups.add(i, readers.outerHTML(node));
                }
                if (textWanted || markupWanted)
                    plannedUntil = Math.max(plannedUntil, ends[i]);
                if (!isHtml(node))
                    foreign.push(i);
                if (tags[i] !== 'A')
                    return;
                const passed = linkTest !== null && linkMatches(node, linkTest, text, markups.innermost(i));
                if (passed)
                    links.push(i);
                if (passed || i < plannedUntil)
                    hrefRead.push(i);
            });
            const names = new NameTable();
            const answer = new AnswerWriter();
            answer.integer(id);
            answer.integer(document.body ? elements.indexOf(document.body) : -1);
            answer.integer(elements.length);
            const tagNumbers = tags.map((tag) => names.number(tag));
            const classNumbers = classes.map((value) => names.number(value));
            answer.strings(names.names);
            answer.integers(tagNumbers);
            answer.integers(classNumbers);
            answer.integers(ends);
            answer.integers(foreign);
            answer.list(hrefRead, (index) => {
                answer.integer(index);
                answer.string(readers.href(elements[index]));
            });
            answer.list(textRead, (index, k) => {
                answer.integer(index);
                answer.string(texts[k]);
            });
            answer.list(markupRead, (index, k) => {
                answer.integer(index);
                answer.markup(markups.entries[k]);
            });
            answer.integers(links);
            return answer.text();
        },

        readyState() {
            return document.readyState;
        },

        // One property of several elements in one call: what open() was not asked to read. The values
        // go as one text like open()'s answer, which keeps them as they are: a string handed over on
        // its own loses a byte order mark (U+FEFF) that it starts with, as a page's text may.
        read(id, indices, property) {
            const reader = readers[property];
            if (!reader)
                throw new Error('Unknown property ' + property);
            const answer = new AnswerWriter();
            answer.strings(indices.map((index) => reader(element(id, index))));
            return answer.text();
        },

        click(id, index) {
            element(id, index).click();
            return true;
        },

        // Writes one inline style property of the body (the display options the window applies after
        // every load); false when the document has no body, as an SVG or XML document.
        setBodyStyle(property, value) {
            if (!BodyStyleProperties.includes(property))
                throw new Error('Unknown body style ' + property);
            if (!document.body)
                return false;
            document.body.style[property] = value;
            return true;
        },

        // The scroll buttons beside the page: the window to the document's top or bottom.
        scrollToEnd(bottom) {
            const root = document.scrollingElement || document.documentElement;
            window.scrollTo(0, bottom && root ? root.scrollHeight : 0);
            return true;
        },

        focusWindow() {
            window.focus();
            return true;
        },

        // The HTML-text loader's view of the document now shown: its address, its ready state, and
        // whether it is the one stamped before the loader's navigation (that one is on its way out).
        stampDocument() {
            document[LoaderStamp] = true;
            return true;
        },
        loaderState() {
            return { stamped: document[LoaderStamp] === true, address: location.href, readyState: document.readyState };
        },

        // Replaces the document's content with `html`, parsed as the page's own markup: its scripts and
        // handlers run in the page's world, and the document keeps its address.
        writeDocument(html) {
            document.open();
            document.write(html);
            document.close();
            return true;
        },
    };
})()
