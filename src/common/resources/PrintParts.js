/* A long page printed a part at a time (the program asks printParts() and
 * lays out printPart(k) alone, see PagePrint): the engine then lays out for
 * print only the blocks of one part, never the whole page. The page is cut
 * along the path from its body down to the element that holds its many
 * blocks (a body's runs, the holder of a page kept whole, else the block
 * that holds almost all of the text); what stands beside that path before it
 * goes with the first part, what stands after it with the last. Each block
 * and each piece of loose text is in exactly one part, in order.
 * Shared by the record pages of both programs. */
function vnkPrintInParts(contentOf) {
    var PART_TEXT = 120000;      // characters of text a part holds, about
    var BLOCK_WEIGHT = 100;      // a block without text still takes room
    var PICTURE_WEIGHT = 3000;   // a picture takes about as much as this much text
    var PATH = 'data-vnk-print-path', IN = 'data-vnk-print-in', TEXT = 'data-vnk-print-text';
    var DESCEND = /^(DIV|SECTION|ARTICLE|MAIN|CENTER|TABLE|TBODY|THEAD|TFOOT|TR|TD|TH|BLOCKQUOTE|FORM|UL|OL|DL)$/;
    var plan = null;             // the cut of the page while a print runs
    var shown = -1;              // the part laid out alone, -1 for none
    var readerAt = 0;            // where the reader was when the print began

    function weight(node) {
        if (node.nodeType == 3) return node.data.length;
        // Hidden by its own style (a record's stowed text): it takes no room.
        if (node.style && node.style.display == 'none') return 0;
        return node.textContent.length + BLOCK_WEIGHT + PICTURE_WEIGHT * node.getElementsByTagName('img').length;
    }
    // The element whose children are the blocks: the one marked, else down
    // through a block that holds almost all of the text and more than one block.
    function holderIn(content) {
        var marked = content.querySelector('[data-vnk-holder]');
        if (marked) return marked;
        var at = content;
        for (var depth = 0; depth < 8; depth++) {
            var total = 0, biggest = null, most = -1;
            for (var c = at.firstElementChild; c; c = c.nextElementSibling) {
                var n = c.textContent.length;
                total += n;
                if (n > most) { most = n; biggest = c; }
            }
            if (!biggest || most * 10 < total * 9 || !DESCEND.test(biggest.tagName) || biggest.childElementCount < 2)
                break;
            at = biggest;
        }
        return at;
    }
    // The children of `parent` from `from` up to `to` (exclusive, null: to the
    // end) as units; loose text is put in an element of its own, so that it
    // can be left out like a block.
    function unitsOf(parent, from, to, units, wrapped) {
        for (var node = from; node && node != to;) {
            var next = node.nextSibling;
            if (node.nodeType == 1) {
                units.push(node);
            } else if (node.nodeType == 3 && /\S/.test(node.data)) {
                var span = document.createElement('span');
                span.setAttribute(TEXT, '');
                parent.insertBefore(span, node);
                span.appendChild(node);
                wrapped.push(span);
                units.push(span);
            }
            node = next;
        }
    }
    function makePlan() {
        var content = contentOf();
        if (!content || !document.body || !document.body.contains(content)) return null;
        var holder = holderIn(content);
        var path = [];
        for (var e = holder; e && e != document.body; e = e.parentElement) path.unshift(e);
        path.unshift(document.body);
        var before = [], middle = [], afterByLevel = [], wrapped = [];
        for (var i = 0; i < path.length - 1; i++) {
            var child = path[i + 1], after = [];
            unitsOf(path[i], path[i].firstChild, child, before, wrapped);
            unitsOf(path[i], child.nextSibling, null, after, wrapped);
            afterByLevel.unshift(after);
        }
        unitsOf(holder, holder.firstChild, null, middle, wrapped);
        var units = before.concat(middle);
        for (var j = 0; j < afterByLevel.length; j++) units = units.concat(afterByLevel[j]);
        var parts = [], from = 0, sum = 0, total = 0;
        for (var k = 0; k < units.length; k++) {
            var w = weight(units[k]);
            sum += w;
            total += w;
            if (sum >= PART_TEXT && k + 1 < units.length) {
                parts.push([from, k + 1]);
                from = k + 1;
                sum = 0;
            }
        }
        if (from < units.length) parts.push([from, units.length]);
        return { path: path, units: units, parts: parts, wrapped: wrapped, total: total, style: null };
    }
    function unwrap(plan) {
        for (var i = 0; i < plan.wrapped.length; i++) {
            var span = plan.wrapped[i];
            if (span.parentNode) {
                while (span.firstChild) span.parentNode.insertBefore(span.firstChild, span);
                span.parentNode.removeChild(span);
            }
        }
    }
    function mark(part, on) {
        for (var i = part[0]; i < part[1]; i++) {
            if (on) plan.units[i].setAttribute(IN, '');
            else plan.units[i].removeAttribute(IN);
        }
    }
    function end() {
        if (!plan) return;
        if (shown >= 0) mark(plan.parts[shown], false);
        for (var i = 0; i < plan.path.length; i++) plan.path[i].removeAttribute(PATH);
        if (plan.style && plan.style.parentNode) plan.style.parentNode.removeChild(plan.style);
        unwrap(plan);
        var wasShown = shown >= 0;
        plan = null;
        shown = -1;
        // The page stood shortened to the part printed, and the view with it.
        if (wasShown) window.scrollTo(0, readerAt);
    }
    // The number of parts; 0 when the page is short enough to print whole.
    window.printParts = function () {
        end();
        plan = makePlan();
        if (!plan || plan.parts.length < 2) {
            end();
            return 0;
        }
        return plan.parts.length;
    };
    // Lays out part k alone; printPart(-1) shows the whole page again.
    window.printPart = function (k) {
        if (k < 0) {
            end();
            return true;
        }
        if (!plan) plan = makePlan();
        if (!plan || k >= plan.parts.length) return false;
        if (shown < 0) {
            readerAt = window.scrollY;
            plan.style = document.createElement('style');
            plan.style.textContent = '[' + PATH + '] > :not([' + PATH + ']):not([' + IN + ']) { display: none !important; }';
            (document.head || document.documentElement).appendChild(plan.style);
            for (var i = 0; i < plan.path.length; i++) plan.path[i].setAttribute(PATH, '');
        } else {
            mark(plan.parts[shown], false);
        }
        mark(plan.parts[k], true);
        shown = k;
        return true;
    };
}
