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

    return {
        // Every element of the document in source order, with the tag and class of each.
        open() {
            const elements = Array.from(document.getElementsByTagName('*'));
            const index = new Map();
            elements.forEach((node, i) => index.set(node, i));
            const id = nextId++;
            snapshots.set(id, { elements, index });
            if (snapshots.size > MaxSnapshots)
                snapshots.delete(snapshots.keys().next().value);
            return {
                id,
                tags: elements.map((node) => node.tagName),
                classes: elements.map(classOf),
                body: document.body ? index.get(document.body) : -1,
            };
        },

        readyState() {
            return document.readyState;
        },

        // The snapshot indices of the elements inside one element with a tag name ("*": every one), in
        // document order.
        descendants(id, index, tagName) {
            const shot = snapshot(id);
            return Array.from(element(id, index).getElementsByTagName(tagName), (node) =>
                shot.index.has(node) ? shot.index.get(node) : -1);
        },

        // One property of several elements in one call.
        read(id, indices, property) {
            const reader = readers[property];
            if (!reader)
                throw new Error('Unknown property ' + property);
            return indices.map((index) => reader(element(id, index)));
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
