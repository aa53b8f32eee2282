/* A long page printed a part at a time (the program asks printParts() and
 * lays out printPart(k) alone, see PagePrint): the engine then prints only
 * the blocks of one part. The other parts are taken out of the document
 * meanwhile, each block replaced by a mark of its own: the engine's print
 * costs as much for a block hidden by a style as for one laid out, and no
 * more than a mark for one taken out. The page is cut along the path from
 * its body down to the element that holds its many blocks (a body's runs,
 * the holder of a page kept whole, else the block that holds almost all of
 * the text); what stands beside that path before it goes with the first
 * part, what stands after it with the last. Each block and each piece of
 * loose text is in exactly one part, in order. printPart(-1) puts every
 * block back where it stood. Shared by the record pages of both programs. */
function vnkPrintInParts(contentOf) {
    var PART_TEXT = 120000;      // characters of text a part holds, about
    // Each part starts a sheet of its own: a page this short prints whole, as
    // one (the engine lays it out for print in a moment).
    var WHOLE_BELOW = 200000;
    var FIRST_PART_TEXT = 15000; // the first sheets come out soon; the parts then grow
    var BLOCK_WEIGHT = 40;       // a block takes a line at least
    var PICTURE_WEIGHT = 3000;   // a picture takes about as much as this much text
    function names(list) {
        var set = {};
        list.split(' ').forEach(function (name) { set[name] = true; });
        return set;
    }
    // (Sets of names rather than patterns: a page template reads its own
    // markers between dollar signs.)
    var DESCEND = names('DIV SECTION ARTICLE MAIN CENTER TABLE TBODY THEAD TFOOT TR TD TH BLOCKQUOTE FORM UL OL DL');
    // Elements that show nothing themselves but style the rest (a page kept
    // whole carries its style block in its body): they stay for every part.
    var STAYS = names('STYLE LINK SCRIPT META BASE TEMPLATE TITLE');
    var plan = null;             // the cut of the page while a print runs
    var shown = -1;              // the part laid out alone, -1 for none
    var readerAt = 0;            // where the reader was when the print began
    // The engine's print of a part ends on its own turn of the page, which
    // sets the view where it stood for that print: a print stopped as soon
    // as its part arrived may be shown whole again before that. The reader's
    // place is then set again once the engine says its print is over.
    var printing = false;
    var readerAfterPrint = -1;
    window.addEventListener('beforeprint', function () { printing = true; });
    window.addEventListener('afterprint', function () {
        printing = false;
        if (readerAfterPrint >= 0) window.scrollTo(0, readerAfterPrint);
        readerAfterPrint = -1;
    });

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
            if (!biggest || most * 10 < total * 9 || !DESCEND[biggest.tagName] || biggest.childElementCount < 2)
                break;
            at = biggest;
        }
        return at;
    }
    // The children of an element from `from` up to `to` (exclusive, null: to
    // the end) that show: elements and text that is not blank.
    function unitsOf(from, to, units) {
        for (var node = from; node && node != to; node = node.nextSibling) {
            if ((node.nodeType == 1 && !STAYS[node.tagName]) || (node.nodeType == 3 && /\S/.test(node.data)))
                units.push(node);
        }
    }
    function makePlan() {
        var content = contentOf();
        if (!content || !document.body || !document.body.contains(content)) return null;
        var holder = holderIn(content);
        var path = [];
        for (var e = holder; e && e != document.body; e = e.parentElement) path.unshift(e);
        path.unshift(document.body);
        var before = [], middle = [], afterByLevel = [];
        for (var i = 0; i < path.length - 1; i++) {
            var child = path[i + 1], after = [];
            unitsOf(path[i].firstChild, child, before);
            unitsOf(child.nextSibling, null, after);
            afterByLevel.unshift(after);
        }
        unitsOf(holder.firstChild, null, middle);
        var units = before.concat(middle);
        for (var j = 0; j < afterByLevel.length; j++) units = units.concat(afterByLevel[j]);
        var weights = [], total = 0;
        for (var k = 0; k < units.length; k++) {
            weights.push(weight(units[k]));
            total += weights[k];
        }
        if (total < WHOLE_BELOW) return null;
        var parts = [], from = 0, sum = 0, size = FIRST_PART_TEXT;
        for (var k = 0; k < units.length; k++) {
            sum += weights[k];
            if (sum >= size && k + 1 < units.length) {
                parts.push([from, k + 1]);
                from = k + 1;
                sum = 0;
                size = Math.min(size * 2, PART_TEXT);
            }
        }
        if (from < units.length) parts.push([from, units.length]);
        return { units: units, marks: [], parts: parts };
    }
    // Takes the units of a part out of the document, each leaving its mark, or puts them back.
    function takeOut(part, out) {
        for (var i = part[0]; i < part[1]; i++) {
            var unit = plan.units[i], mark = plan.marks[i];
            if (out && unit.parentNode) {
                if (!mark) mark = plan.marks[i] = document.createComment('');
                unit.parentNode.replaceChild(mark, unit);
            } else if (!out && mark && mark.parentNode) {
                mark.parentNode.replaceChild(unit, mark);
            }
        }
    }
    function end() {
        if (!plan) return;
        var wasShown = shown >= 0;
        if (wasShown) takeOut([0, plan.units.length], false);
        plan = null;
        shown = -1;
        // The page stood shortened to the part printed, and the view with it.
        if (wasShown) {
            window.scrollTo(0, readerAt);
            if (printing) readerAfterPrint = readerAt;
        }
    }
    // The number of parts; 0 when the page is short enough to print whole.
    window.printParts = function () {
        end();
        plan = makePlan();
        if (!plan || plan.parts.length < 2) {
            plan = null;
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
            // A print begun again before the last one's end was told.
            readerAt = readerAfterPrint >= 0 ? readerAfterPrint : window.scrollY;
            readerAfterPrint = -1;
            takeOut([0, plan.units.length], true);
        } else {
            takeOut(plan.parts[shown], true);
        }
        takeOut(plan.parts[k], false);
        shown = k;
        return true;
    };
}
