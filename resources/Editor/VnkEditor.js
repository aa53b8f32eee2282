/* The hosted editor page's side of the program's interface: the inputs it
 * fills and reads by name, the elements "gethtml" and "sethtml", the
 * functions VerifyFocus and insertHTML, and the command addresses. The
 * editing itself is CKEditor's. */
(function () {
    'use strict';

    var editor = null;
    var ready = false;
    var pending = null;   // a body handed over before the editor could take it
    var loaded = '';      // the body last loaded, exactly as the program gave it
    var fullPage = false;
    var insertions = [];  // HTML to insert once a body being loaded is in
    var changed = false;  // the user changed the body since it was loaded
    var loads = 0;        // counts the bodies handed over; the last one counts
    var longBody = false; // the body loaded last is long (see putBody)
    var writing = false;  // setData is writing a document; the next body waits
    var watcher = null;   // notes changes to the editing surface since the body went in
    var watched = null;   // the surface it watches
    var touched = false;  // the surface changed since the body went in or was saved
    var arriving = false; // a body handed over by address is on its way
    var arrivals = 0;     // counts those bodies; the last one counts
    var handed = null;    // the body that came by address last, as it came
    var copiedSurface = null; // the surface the body was copied out from last
    var outside = false;  // the program shows the body's source in a text box of its own

    function field(name) {
        var all = document.getElementsByName(name);
        return all.length ? all[all.length - 1] : null;
    }

    // Commands go to the program as navigations it catches.
    function command(address) {
        window.location.href = address;
    }
    window.vnkCommand = command;

    var toolbars = {
        full: [
            ['Source', '-', 'Save', 'NewPage', 'Preview', 'Print', '-', 'Templates'],
            ['Cut', 'Copy', 'Paste', 'PasteText', 'PasteFromWord', '-', 'Undo', 'Redo'],
            ['Find', 'Replace', '-', 'SelectAll', 'RemoveFormat'],
            '/',
            ['Bold', 'Italic', 'Underline', 'Strike', 'Subscript', 'Superscript'],
            ['NumberedList', 'BulletedList', '-', 'Outdent', 'Indent', 'Blockquote', 'CreateDiv'],
            ['JustifyLeft', 'JustifyCenter', 'JustifyRight', 'JustifyBlock'],
            ['Link', 'Unlink', 'Anchor'],
            ['Image', 'Table', 'HorizontalRule', 'Smiley', 'SpecialChar', 'PageBreak'],
            '/',
            ['Styles', 'Format', 'Font', 'FontSize'],
            ['TextColor', 'BGColor'],
            ['Maximize', 'ShowBlocks']
        ],
        simple: [
            ['Source', '-', 'Save', '-', 'Undo', 'Redo', '-', 'RemoveFormat'],
            ['Bold', 'Italic', 'Underline', '-', 'NumberedList', 'BulletedList', '-', 'Outdent', 'Indent'],
            ['JustifyLeft', 'JustifyCenter', 'JustifyRight'],
            ['Link', 'Unlink', 'Image', 'Table'],
            ['Format', 'Font', 'FontSize', 'TextColor', 'BGColor']
        ],
        mini: [
            ['Save', '-', 'Bold', 'Italic', 'Underline', '-', 'TextColor', 'BGColor', '-', 'Link', 'Image']
        ]
    };

    // The four looks the options offer: a tool-bar set and a colour each.
    var looks = {
        gray: { toolbar: 'full', skin: 'moono-lisa', uiColor: '#D6D6D6' },
        coolblue: { toolbar: 'full', skin: 'kama', uiColor: '#9AB8F3' },
        simple: { toolbar: 'simple', skin: 'moono-lisa', uiColor: '#EFEFEF' },
        mini: { toolbar: 'mini', skin: 'moono-lisa', uiColor: '#EFEFEF' }
    };

    function look() {
        var name = document.body.getAttribute('data-editor-style') || 'gray';
        return looks[name] || looks.gray;
    }

    // The editor fills the pane below the boxes and no more: a page taller
    // than its pane scrolls when the caret or a find reaches the hidden
    // strip, and the boxes and the tool bar go out of sight. (The textarea
    // the editor replaced is hidden and has no place to measure from.)
    function fitHeight() {
        if (!editor || !ready || !editor.container) return;
        window.scrollTo(0, 0);
        var top = editor.container.$.getBoundingClientRect().top;
        var h = Math.max(120, Math.floor(window.innerHeight - top));
        editor.resize('100%', h);
        var over = document.documentElement.scrollHeight - window.innerHeight;
        if (over > 0) editor.resize('100%', Math.max(120, h - over));
    }

    // The boxes stay where they are even in a pane too low for the editor.
    function keepTop() {
        if (window.scrollX || window.scrollY) window.scrollTo(0, 0);
    }

    // A body handed over goes in after the page call that handed it over
    // has answered: a long body takes seconds, and the program's call would
    // wait for it (and time out). Until it is in, it counts as the body.
    function loadBody(value) {
        loaded = value;
        pending = value;
        var mine = ++loads;
        showLoading();
        if (!editor || !ready) return;
        setTimeout(function () {
            if (mine === loads && editor && ready && !writing) putBody(value, mine);
        }, 0);
    }

    // Whether the body may differ from the one loaded or saved last. While
    // the editing surface has not changed at all it cannot, and nothing is
    // serialised; once it has (typing, an input method, a command, or the
    // editor's own touches), the comparison with the snapshot decides.
    function watch() {
        if (!window.MutationObserver) return;
        if (!watcher) watcher = new MutationObserver(function () { touched = true; });
        watcher.disconnect();
        touched = false;
        var body = editor.mode === 'wysiwyg' && editor.editable();
        watched = body ? body.$ : null;
        if (watched) watcher.observe(watched, { childList: true, subtree: true, characterData: true, attributes: true });
    }

    function untouched() {
        // The source view edits a text box, which changes no element.
        if (!watcher || !watched || editor.mode !== 'wysiwyg' || editor.editable().$ !== watched) return false;
        if (watcher.takeRecords().length) touched = true;
        return !touched;
    }

    function bodyDiffers() {
        return !untouched() && editor.checkDirty();
    }

    function bodyIn(mine) {
        if (mine !== loads) return;
        pending = null;
        // Editable again before the watcher starts: that is no change.
        showLoading();
        changed = false;
        editor.resetDirty();
        watch();
        // The body just loaded is where undo starts: nothing before it can
        // be undone, and the undo button says so (a reset alone leaves the
        // button as the last body's steps had it).
        if (editor.undoManager) {
            editor.undoManager.reset();
            editor.undoManager.refreshState();
        }
        flushInsertions();
    }

    // Beyond this many characters the editing surface lays out only the
    // blocks in sight (the style "vnk-long"): laying out a few megabytes of
    // text at once takes seconds.
    var kLongBody = 256 * 1024;

    function markLong() {
        var body = editor.editable();
        if (!body || fullPage) return;
        if (longBody) body.addClass('vnk-long');
        else body.removeClass('vnk-long');
    }

    // On screen, a long body's top-level nodes are gathered in runs
    // (elements marked "data-vnk-run") and only the runs are left out of
    // layout while out of sight: the engine keeps account of every such
    // element, and for tens of thousands of blocks that costs seconds where a
    // few hundred runs cost little. The runs never leave the editor: its
    // output has each run's content in the run's place, and a run left empty
    // by editing gives nothing.
    var kRunAttribute = 'data-vnk-run';
    var kRunChars = 16 * 1024;

    function isRun(node) {
        return node.nodeType === 1 && node.hasAttribute(kRunAttribute);
    }

    function gatherRuns() {
        var body = editor.editable();
        if (!longBody || fullPage || editor.mode !== 'wysiwyg' || !body || !body.hasClass('vnk-long')) return;
        var root = body.$;
        // A plain body and a snapshot of the editor's own (undo) come in runs.
        var gathered = false;
        for (var n = root.firstChild; n && !gathered; n = n.nextSibling)
            gathered = isRun(n);
        if (!gathered) putInRuns(root);
        vnkJoinRuns(root);
    }

    function putInRuns(root) {
        var doc = root.ownerDocument;
        var node = root.firstChild;
        while (node) {
            var run = doc.createDocumentFragment();
            var chars = 0, blocks = 0;
            while (node && chars < kRunChars) {
                var next = node.nextSibling;
                chars += node.textContent.length;
                if (node.nodeType === 1) ++blocks;
                run.appendChild(node);
                node = next;
            }
            // What it holds, for the guess at its height until it is laid out.
            var shell = doc.createElement('div');
            shell.innerHTML = runOpen(chars, blocks) + '</div>';
            root.insertBefore(shell.firstChild, node).appendChild(run);
        }
    }

    function runOpen(chars, blocks) {
        return '<div ' + kRunAttribute + '="" style="--vnk-run-text:' + chars + ';--vnk-run-blocks:' + blocks + '">';
    }

    // The editing HTML of a plain body (see plainBodyHtml) in runs: cheaper
    // as text than moving its nodes once they are in.
    var plainBlockEnd = /<\/(?:p|h[1-6])>/g;
    function plainRuns(html) {
        var out = [];
        var at = 0;
        while (at < html.length) {
            plainBlockEnd.lastIndex = Math.min(at + kRunChars, html.length);
            var m = plainBlockEnd.exec(html);
            var end = m ? plainBlockEnd.lastIndex : html.length;
            var run = html.substring(at, end);
            out.push(runOpen(run.length, (run.match(plainBlockEnd) || []).length), run, '</div>');
            at = end;
        }
        return out.join('');
    }

    // The editor's output, and HTML coming in (a paste of the surface's own
    // content), have each run's content in its place.
    function unwrapRun(element) {
        if (element.attributes[kRunAttribute] === undefined) return;
        var empty = true;
        for (var i = 0; i < element.children.length && empty; ++i) {
            var child = element.children[i];
            empty = child.type === CKEDITOR.NODE_TEXT ? !/[^\s\u00a0\u200b]/.test(child.value)
                : child.type === CKEDITOR.NODE_ELEMENT && child.name === 'br';
        }
        if (empty) return false;
        element.name = '';
    }

    // A group of pasted lines (see preparePaste) gives its content, empty or not.
    function unwrapLines(element) {
        if (element.attributes[kLinesAttribute] !== undefined) element.name = '';
    }

    function dropRunsOnTheWayOut() {
        var rules = { elements: { div: unwrapRun, span: unwrapLines } };
        editor.dataProcessor.htmlFilter.addRules(rules, { priority: 1, applyToAll: true });
        editor.dataProcessor.dataFilter.addRules(rules, { priority: 1, applyToAll: true });
    }

    // A plain body: paragraphs and headings without attributes, holding text
    // and emphasis. For such a body the editor's own conversion (its HTML
    // parser, filters and writer: seconds for a few megabytes) changes
    // nothing but drop the white space between the blocks, so it is done
    // here in one pass. Anything the editor would change leaves this path:
    // white space it trims or collapses, empty or badly nested elements it
    // drops or mends, attributes, characters and entities it writes another
    // way, its own markers, comments, scripts, any other element.
    var plainOpen = /[ \t\r\n]*<(p|h[1-6])>/y;
    var plainInnerBad = new RegExp('[\\t\\r\\n\\f\\u00a0\\u200b]|\\{cke|&(?!(?:amp|lt|gt|nbsp);)|  |^ | $|<[a-z]+> | </' +
        '|<(?!/?(?:b|i|u|s|strong|em|sub|sup)>)|(?<!</?(?:b|i|u|s|strong|em|sub|sup))>|<[a-z]+></');
    var plainTail = /[ \t\r\n]*/y;
    var plainGaps = /^[ \t\r\n]+|(<\/(?:p|h[1-6])>)[ \t\r\n]+/g;

    // Whether the emphasis in a block's content, its tags already known to
    // be emphasis, is nested properly, each element at most once on the way in.
    function plainNested(inner) {
        var open = [];
        var at = inner.indexOf('<');
        while (at >= 0) {
            var end = inner.indexOf('>', at);
            if (inner.charCodeAt(at + 1) === 47) {
                if (open.pop() !== inner.substring(at + 2, end)) return false;
            } else {
                var name = inner.substring(at + 1, end);
                if (open.indexOf(name) >= 0) return false;
                open.push(name);
            }
            at = inner.indexOf('<', end);
        }
        return open.length === 0;
    }

    // The editing HTML of a plain body, or null for any other body.
    function plainBodyHtml(value) {
        var at = 0;
        var blocks = 0;
        for (;;) {
            plainOpen.lastIndex = at;
            var m = plainOpen.exec(value);
            if (!m) break;
            var start = plainOpen.lastIndex;
            var close = '</' + m[1] + '>';
            var end = value.indexOf(close, start);
            if (end <= start) return null;
            var inner = value.substring(start, end);
            if (plainInnerBad.test(inner) || !plainNested(inner)) return null;
            at = end + close.length;
            ++blocks;
        }
        plainTail.lastIndex = at;
        plainTail.exec(value);
        if (!blocks || plainTail.lastIndex !== value.length) return null;
        // Block ends occur nowhere else in a plain body: the white space
        // after them is the white space between the blocks.
        return value.replace(plainGaps, '$1');
    }
    window.vnkPlainBodyHtml = plainBodyHtml;

    // A long paste goes in by the page's own parser, not by the editor's
    // insertion, which walks the pasted nodes one by one against the caret
    // and takes close to a minute for a few megabytes. The HTML has been
    // through the paste filters already. At the caret the block it stands
    // in is split, as the editor's insertion splits it, and the pasted
    // blocks go between its halves (a half left empty goes); the caret
    // ends after the pasted content, and the paste is one undo step.
    //
    // It is made ready in steps, off the surface, with the page answering
    // between them: the veil's 取消 (or Esc) ends it with the body as it
    // was. Only the last step changes the surface.
    function meaningful(node) {
        if (node.nodeType === 3) return /[^\s\u200b]/.test(node.nodeValue);
        if (node.nodeType !== 1) return false;
        if (/^(img|hr|table|iframe|video|audio|embed|object|input|svg)$/i.test(node.nodeName)) return true;
        if (/[^\s\u00a0\u200b]/.test(node.textContent)) return true;
        return !!node.querySelector('img,hr,table,iframe,video,audio,embed,object,input,svg');
    }

    function pasteGoesStraightIn() {
        return editor.mode === 'wysiwyg' && !fullPage && !!editor.editable();
    }

    function isBlock(node) {
        return node.nodeType === 1 && !!CKEDITOR.dtd.$block[node.nodeName.toLowerCase()];
    }

    // Lines of text pasted into a paragraph make one paragraph of
    // thousands of lines, which the engine lays out whole (seconds for a
    // few megabytes). Its lines are gathered in groups (elements marked
    // "data-vnk-lines", shown as blocks) that are laid out only when in
    // sight; the first and the last line stay outside, so the lines join
    // the text around the caret as they should. The groups never leave the
    // editor (see dropRunsOnTheWayOut).
    var kLinesAttribute = 'data-vnk-lines';
    var kStepMs = 30;   // work between two looks at the page's input

    var pasteStep = null;   // the paste being made ready, while it is

    // The parts of pasted HTML that parse alone, in order, each but the
    // last ending after `end`; the first part is the first line alone.
    // Plain text made HTML holds no other element than paragraphs and line
    // breaks: it parts at a line's end (no paragraphs) or a paragraph's end.
    // A line (or paragraph) of more than a part's length is cut within, so
    // that the paste can stop there too; `joins[i]` says part i goes on
    // with the line (or paragraph) the part before it ended in.
    function pasteParts(html, end, joins) {
        var parts = [];
        var at = 0;
        var size = end === '<br>' ? 1 : kRunChars;
        var cut = -2;   // where `end` stands next, as last looked for; -1: nowhere
        while (at < html.length) {
            var from = Math.min(at + size, html.length);
            if (cut !== -1 && cut < from) cut = html.indexOf(end, from);
            var to = cut < 0 ? html.length : cut + end.length;
            if (to - at > 2 * kRunChars) to = safeCut(html, at + Math.max(size, kRunChars));
            joins.push(parts.length > 0 && !parts[parts.length - 1].endsWith(end));
            parts.push(html.substring(at, to));
            at = to;
            size = kRunChars;
        }
        return parts;
    }

    // The first place at or after `at` where HTML can be cut in two that
    // parse alone: not within a tag or an entity, nor between the halves
    // of a character written in two UTF-16 units. Plain text made HTML has
    // short tags and entities only: the text just before `at` tells.
    function safeCut(html, at) {
        var before = html.substring(Math.max(0, at - 16), at);
        if (before.lastIndexOf('<') > before.lastIndexOf('>')) {
            var close = html.indexOf('>', at);
            return close < 0 ? html.length : close + 1;
        }
        if (/&#?[a-zA-Z0-9]*$/.test(before)) {
            var semi = html.indexOf(';', at);
            if (semi >= 0 && semi - at < 16 && /^[a-zA-Z0-9]*$/.test(html.substring(at, semi))) return semi + 1;
        }
        var unit = html.charCodeAt(at - 1);
        return unit >= 0xd800 && unit <= 0xdbff ? at + 1 : at;
    }

    function linesIn(part) {
        var n = 0;
        for (var at = part.indexOf('<br'); at >= 0; at = part.indexOf('<br', at + 3)) ++n;
        return n;
    }

    // The pasted HTML made ready in `bits` a part at a time, the page
    // answering between the parts: `done(bits, blocks, last)` once all of
    // it is there; nothing when stopped or when another body came meanwhile.
    // `fromText`: the HTML is plain text made HTML (see pasteParts); other
    // HTML is parsed whole.
    function preparePaste(html, fromText, doc, done) {
        var blocks = !fromText || html.indexOf('<p') >= 0;
        var joins = [];
        var parts = fromText ? pasteParts(html, blocks ? '</p>' : '<br>', joins) : [html];
        if (!fromText) {
            var probe = doc.createElement('div');
            probe.innerHTML = html;
            blocks = false;
            for (var n = probe.firstChild; n && !blocks; n = n.nextSibling) blocks = isBlock(n);
            parts = [probe];
        }
        var bits = doc.createDocumentFragment();
        var next = 0;
        var mine = loads;
        var current = {};
        function put(part, i) {
            if (typeof part !== 'string') {
                while (part.firstChild) bits.appendChild(part.firstChild);
                return;
            }
            // Lines between the first and the last go in groups; so does
            // each piece of a line (or paragraph) cut within, as the engine
            // takes minutes to lay out a line of megabytes whole.
            var going = !!joins[i];
            var lines = (!blocks && i > 0 && i < parts.length - 1) || (blocks && going);
            var holder = doc.createElement(lines && !blocks ? 'span' : 'div');
            holder.innerHTML = blocks && going ? '<p>' + part : part;
            var group = holder;
            if (blocks && going) {
                // Parsed as a paragraph: its content joins the paragraph
                // it began in.
                group = doc.createElement('span');
                var rest = holder.firstChild;
                while (rest.firstChild) group.appendChild(rest.firstChild);
                holder.removeChild(rest);
            }
            if (lines) {
                group.setAttribute(kLinesAttribute, '');
                // Its height guessed until it is laid out: a piece of a
                // line takes several on the screen.
                var height = going || joins[i + 1] ? Math.ceil(group.textContent.length / 60) : linesIn(part);
                group.setAttribute('style', '--vnk-lines:' + height);
                (blocks ? bits.lastChild : bits).appendChild(group);
            }
            if (group !== holder || !lines)
                while (holder.firstChild) bits.appendChild(holder.firstChild);
        }
        function step() {
            if (pasteStep !== current) return;
            if (mine !== loads || !editor || !pasteGoesStraightIn()) {
                // Another body came in meanwhile: the paste was meant for
                // the one before, and is not put into this one.
                endPaste();
                tell('粘贴没有完成：正文已重新载入。');
                return;
            }
            var since = Date.now();
            while (next < parts.length && Date.now() - since < kStepMs) {
                put(parts[next], next);
                parts[next++] = null;
            }
            if (next < parts.length) {
                setTimeout(step, 0);
                return;
            }
            pasteStep = null;
            done(bits, blocks, bits.lastChild);
        }
        pasteStep = current;
        setTimeout(step, 0);
    }

    // The veil's 取消 or Esc: the paste not made ready yet goes, and the
    // body stays as it was.
    function stopPaste() {
        if (!pasteStep) return;
        endPaste();
        tell('已取消粘贴，正文没有改变。');
    }

    // The program shows a wait of its own at a long paste's key (the veil
    // comes only once the clipboard is read, late on a busy machine) until
    // the page has seen that key and is done with the paste: the page counts
    // the paste keys it was given. From the clipboard's paste event to the
    // editor's paste event (a turn later) a paste is on its way; an Esc
    // then (the program's 取消 is one) stops it as soon as it comes.
    var pasteKeys = 0;
    var pasteComing = false;
    var stopComing = false;
    function isPasteKey(e) {
        if (e.altKey || e.metaKey) return false;
        return (e.ctrlKey && e.keyCode === 86) || (e.shiftKey && !e.ctrlKey && e.keyCode === 45);
    }
    function keyOnThePage(e) {
        if (isPasteKey(e)) ++pasteKeys;
        if (e.key !== 'Escape') return;
        if (pasteStep) stopPaste();
        else if (pasteComing) stopComing = true;
    }
    // After the editor's own listener, whose turn for its paste event then comes first.
    function pasteOnItsWay() {
        pasteComing = true;
        setTimeout(function () {
            pasteComing = false;
            stopComing = false;
        }, 0);
    }
    window.vnkPasteState = function () {
        var top = editor && editor.container ? editor.container.$.getBoundingClientRect().top : -1;
        return [pasteKeys, pasting || !!pasteStep || pasteComing, top];
    };

    // A word over the top of the editing surface until the next key or
    // click, or a few seconds.
    var notice = null;
    var noticeTimer = 0;
    function tell(text) {
        if (!notice) return;
        notice.textContent = text;
        notice.style.display = 'block';
        clearTimeout(noticeTimer);
        noticeTimer = setTimeout(untell, 6000);
    }
    function untell() {
        if (notice) notice.style.display = 'none';
    }

    function keyWhilePasting(e) {
        var stops = !!pasteStep;
        keyOnThePage(e);
        if (!stops) {
            untell();
            return;
        }
        e.preventDefault();
        e.stopPropagation();
    }

    // Whether the caret (or the selection) is in the body.
    function caretInBody() {
        var body = editor.editable();
        var selection = editor.getSelection();
        var start = selection && selection.getStartElement();
        return !!body && !!start && (start.equals(body) || body.contains(start));
    }

    // A click below the body's last line (or above its first) lands on the
    // editing document, not on the body. Once the surface has the keyboard
    // the engine puts the caret there, outside the body: keys typed go
    // nowhere and a paste finds no place. Such a click puts the caret at
    // the body's end (its start, above it), as a text box does; at once,
    // before any key typed after the click.
    function caretIntoBody(e) {
        var body = editor && editor.mode === 'wysiwyg' && editor.editable();
        if (!body || e.button !== 0 || editor.readOnly || e.target !== editor.document.$.documentElement
            || caretInBody()) return;
        var caret = editor.createRange();
        if (e.clientY < body.$.getBoundingClientRect().top) caret.moveToElementEditStart(body);
        else caret.moveToElementEditEnd(body);
        caret.select();
    }

    function endPaste() {
        pasteStep = null;
        pasting = false;
        showLoading();
    }

    function insertLongHtml(html, fromText) {
        var root = editor.editable().$;
        var doc = root.ownerDocument;
        pasting = true;
        showLoading();
        preparePaste(html, !!fromText, doc, function (bits, blocks, last) {
            try {
                if (editor && pasteGoesStraightIn()) putPasted(bits, blocks, last, html.length);
            } finally {
                endPaste();
            }
            setTimeout(function () { if (editor) editor.fire('afterPaste'); }, 0);
        });
    }

    function putPasted(bits, blocks, last, length) {
        var root = editor.editable().$;
        var doc = root.ownerDocument;
        editor.fire('saveSnapshot');
        var ranges = editor.getSelection() ? editor.getSelection().getRanges() : [];
        var range = ranges.length ? ranges[0] : null;
        if (!range || !root.contains(range.startContainer.$)) {
            range = editor.createRange();
            range.moveToElementEditEnd(editor.editable());
        }
        if (!range.collapsed) range.deleteContents();
        var marker = doc.createElement('span');
        range.insertNode(new CKEDITOR.dom.element(marker));
        // What holds the blocks: the body, or the run the caret is in.
        var top = marker;
        while (top.parentNode !== root && !isRun(top.parentNode)) top = top.parentNode;
        var holder = top.parentNode;
        if (!blocks) {
            // Text without paragraphs (lines of plain text) goes into the
            // paragraph at the caret, as the editor's insertion puts it;
            // with none there, into a paragraph of its own.
            if (top === marker) {
                var own = doc.createElement('p');
                own.appendChild(bits);
                bits = own;
                last = own;
            }
            marker.parentNode.replaceChild(bits, marker);
        } else {
            var before = top;
            if (top !== marker) {
                var cut = doc.createRange();
                cut.setStartBefore(top);
                cut.setEndBefore(marker);
                var left = cut.extractContents();
                var leftBlock = left.firstChild;
                if (leftBlock && meaningful(leftBlock)) holder.insertBefore(left, top);
                marker.parentNode.removeChild(marker);
                if (!meaningful(top)) {
                    before = top.nextSibling;
                    holder.removeChild(top);
                }
            } else {
                before = marker.nextSibling;
                holder.removeChild(marker);
            }
            holder.insertBefore(bits, before);
        }
        if (!longBody && length > kLongBody) {
            longBody = true;
            markLong();
            gatherRuns();
        }
        if (last && last.parentNode) {
            var end = editor.createRange();
            if (last.nodeType === 1 && !/^(img|hr|br|table)$/i.test(last.nodeName))
                end.moveToElementEditEnd(new CKEDITOR.dom.element(last));
            else
                end.setStartAfter(new CKEDITOR.dom.node(last));
            end.collapse(false);
            // In sight first: the engine places no caret inside a run left
            // out of layout (see Ctrl+End below).
            (last.nodeType === 1 ? last : last.parentNode).scrollIntoView(false);
            end.select();
        }
        editor.fire('saveSnapshot');
        editor.fire('change');
    }

    // The editing document stays and only its body is replaced, the way the
    // editor's undo puts a step back: the same filtered HTML as setData,
    // without writing and loading the whole document again. Whole pages
    // (templates) and the source view go through setData.
    function putBody(value, mine) {
        if (editor.mode === 'wysiwyg' && !fullPage && editor.editable()) {
            // What setData does before it filters a new document: the
            // protected parts of the last body are dropped.
            editor._.dataStore = { id: 1 };
            var html = plainBodyHtml(value);
            var plain = html !== null;
            if (!plain) html = editor.dataProcessor.toHtml(value);
            longBody = html.length > kLongBody;
            if (longBody && plain) html = plainRuns(html);
            markLong();
            // The watcher starts anew once the body is in (see bodyIn); it
            // would note every node the new body brings in.
            if (watcher) watcher.disconnect();
            editor.loadSnapshot(html);
            // Another record starts at its top, as a document written anew does.
            editor.window.$.scrollTo(0, 0);
            bodyIn(mine);
            return;
        }
        if (editor.mode === 'source' && !fullPage && value.length > kLongBody) {
            // The source view of a long body is a text box of megabytes that
            // the engine lays out whole: minutes for a few megabytes, with
            // the editor held meanwhile. Such a body opens in the editing
            // surface, by the quick way above. Leaving the source view puts
            // the text it shows through the editor's whole conversion (for a
            // long text, a wait without end): that text is emptied first.
            writing = true;
            if (editor.editable()) editor.editable().setData('');
            editor.setMode('wysiwyg', function () {
                writing = false;
                if (pending !== null) putBody(pending, loads);
            });
            return;
        }
        longBody = value.length > kLongBody;
        writing = true;
        editor.setData(value, {
            callback: function () {
                writing = false;
                // A body handed over meanwhile goes in now.
                if (mine === loads) bodyIn(mine);
                else if (pending !== null) putBody(pending, loads);
            }
        });
    }

    // The body as it stands: what was loaded when nothing changed since, so a
    // body the user did not touch is stored exactly as it came. In the source
    // view the text is always taken as it stands.
    function currentBody() {
        if (arriving) return null;
        if (pending !== null) return pending;
        if (!editor || !ready) return loaded;
        // Text an input method commits raises no change event: the
        // comparison with the body loaded tells.
        if (editor.mode === 'wysiwyg' && !changed && !bodyDiffers()) return loaded;
        return editor.getData();
    }

    function create() {
        var l = look();
        var config = {
            language: 'zh-cn',
            allowedContent: true,
            fullPage: fullPage,
            entities: false,
            basicEntities: true,
            skin: l.skin,
            uiColor: l.uiColor,
            toolbar: toolbars[l.toolbar],
            // Left out: what no tool bar uses and what walks the whole body
            // on every load or snapshot (the insertion line "magicline", the
            // widget framework the upload plugins brought), the element path,
            // the resize grip, uploads and the server file browser.
            removePlugins: 'elementspath,resize,uploadimage,uploadwidget,filetools,filebrowser,' +
                'notificationaggregator,magicline,widget,lineutils,widgetselection',
            contentsCss: [CKEDITOR.getUrl('contents.css'), 'editor-contents.css'],
            baseHref: document.baseURI,
            startupFocus: false,
            height: 300
        };
        writing = false;
        if (editor) {
            ready = false;
            var keep = editor;
            editor = null;
            keep.destroy(true);
        }
        editor = CKEDITOR.replace('editorArea', config);
        editor.on('change', function () {
            if (pending === null) changed = true;
        });
        // A document written anew (the source view left, a whole page) keeps the style.
        editor.on('contentDom', markLong);
        // Before anything lays the new body out.
        editor.on('dataReady', gatherRuns, null, null, 1);
        editor.on('instanceReady', function () {
            dropRunsOnTheWayOut();
            ready = true;
            document.body.setAttribute('data-editor-ready', 'true');
            showLoading();
            fitHeight();
            var body = pending !== null ? pending : loaded;
            pending = null;
            loadBody(body);
        });
        // A long paste (a body of megabytes) goes through the editor's
        // filters for many seconds, during which the page paints nothing:
        // the veil says so first, and the paste goes on once it is shown.
        var passing = null;
        editor.on('paste', function (evt) {
            var data = evt.data;
            if (data === passing || typeof data.dataValue !== 'string' || data.dataValue.length <= kLongBody) return;
            evt.cancel();
            if (stopComing) {
                stopComing = false;
                tell('已取消粘贴，正文没有改变。');
                return;
            }
            pasting = true;
            // Stoppable from now on.
            var waiting = {};
            pasteStep = waiting;
            showLoading();
            setTimeout(function () {
                if (pasteStep !== waiting) return;
                pasteStep = null;
                passing = data;
                try {
                    if (editor && data.type === 'text' && pasteGoesStraightIn()) {
                        // Plain text, made HTML by the editor's own rule
                        // (a paragraph per blank line, a line break per
                        // line): nothing for the filters to change.
                        insertLongHtml(data.dataValue, true);
                    } else if (editor) {
                        editor.fire('paste', data);
                    }
                } finally {
                    passing = null;
                    if (!pasteStep) endPaste();
                }
            }, 50);
        }, null, null, 2);   // once the clipboard's data is read (1), before the filters
        // After the filters (the paste filter is 6), before the editor's
        // own insertion (1000).
        editor.on('paste', function (evt) {
            var data = evt.data;
            if ((data.type !== 'html' && data.type !== 'text') || typeof data.dataValue !== 'string'
                || data.dataValue.length <= kLongBody || !pasteGoesStraightIn()) return;
            evt.cancel();
            insertLongHtml(data.dataValue);
        }, null, null, 999);
        // While a long paste is made ready the surface takes no keys (they
        // would land in the middle of it); Esc stops it.
        editor.on('contentDom', function () {
            editor.document.$.addEventListener('keydown', keyWhilePasting, true);
            editor.document.$.addEventListener('paste', pasteOnItsWay);
            editor.document.$.addEventListener('mousedown', untell, true);
            editor.document.$.addEventListener('mouseup', caretIntoBody);
        });
        // A paste with no place in the body (see caretIntoBody) goes to
        // its end, where the editor's own insertion puts it then: without
        // one, the editor's reading of plain text fails and the paste is
        // lost without a word.
        editor.on('paste', function () {
            var body = editor.editable();
            if (editor.mode !== 'wysiwyg' || !body || caretInBody()) return;
            var end = editor.createRange();
            end.moveToElementEditEnd(body);
            end.select();
        }, null, null, 0);
        // Ctrl+End in a long body: the engine cannot place the caret inside
        // a run left out of layout, and puts it at the start of the last
        // run, hundreds of paragraphs before the end. The caret goes to the
        // body's real end here, with the end in sight.
        editor.on('key', function (evt) {
            if (evt.data.keyCode !== CKEDITOR.CTRL + 35 || !longBody || editor.mode !== 'wysiwyg') return;
            var body = editor.editable();
            if (!body || !body.hasClass('vnk-long')) return;
            var win = editor.window.$;
            win.scrollTo(0, win.document.documentElement.scrollHeight);
            var range = editor.createRange();
            range.moveToElementEditEnd(body);
            range.select();
            evt.cancel();
        });
        // 源码 on a long body: the engine lays a text box of megabytes out
        // whole and takes seconds for every key typed in it. The program
        // shows the source in a text box of its own instead, and the same
        // button brings the body back into the editing surface.
        editor.on('beforeCommandExec', function (evt) {
            if (evt.data.name !== 'source' || fullPage || document.getElementById('tmpmode')) return;
            // Also while a long body goes in: the page's own source view
            // would take it first.
            var long = longBody || loaded.length > kLongBody || (pending !== null && pending.length > kLongBody);
            if (!outside && (editor.mode !== 'wysiwyg' || fullPage || !long)) return;
            evt.cancel();
            // The body as the program handed it over, untouched since: the
            // program has it and need not ask for it.
            var asHanded = !outside && pending === null && !arriving && handed !== null && loaded === handed
                && !changed && untouched();
            command(asHanded ? '%SourceView%%AsHanded%' : '%SourceView%');
        });
        // The tool bar's save button saves through the program.
        editor.on('save', function (evt) {
            evt.cancel();
            command('%SAVE%');
            return false;
        });
    }

    // The template editor edits page templates as whole pages and content
    // templates as fragments; the mode input says which.
    function wantsFullPage() {
        var modeInput = document.getElementById('tmpmode');
        return !!modeInput && modeInput.value === '页面模板';
    }

    window.VerifyFocus = function () {
        if (editor && ready) editor.focus();
        return true;
    };

    function flushInsertions() {
        if (!insertions.length) return;
        editor.focus();
        // A body put in since the caret was placed, or while the page did
        // not have the keyboard, leaves no caret in it: the editor's
        // insertion then fails and the HTML is lost. It goes to the body's
        // end, as a paste with no place does.
        if (!caretInBody()) {
            var end = editor.createRange();
            end.moveToElementEditEnd(editor.editable());
            end.select();
        }
        while (insertions.length) editor.insertHtml(insertions.shift());
    }

    // An insertion while a body is still being loaded waits for it, so the
    // body does not replace what was inserted.
    window.insertHTML = function (html) {
        if (!editor) return false;
        insertions.push(String(html));
        if (ready && pending === null && !arriving) flushInsertions();
        return true;
    };

    // For the question on leaving a record: whether the body differs from
    // the one loaded or saved last (an insertion counts; typing undone does not).
    window.vnkBodyChanged = function () {
        if (!editor || !ready || pending !== null || arriving) return false;
        return bodyDiffers();
    };
    // After a save that kept the body in place: what it holds now is the
    // unchanged body. An editing surface not touched since the body went in
    // (or since the last save) still holds it, and its snapshot stands: a
    // new one of a long body costs a good part of a second.
    //
    // The body saved is the one the save copied out into the body's input,
    // and no new copy is made: the editor's output of a long body takes
    // seconds, and the program's call would wait for it while the keys the
    // user types next are held up. Should the surface have changed since
    // that copy, the change stays a change.
    window.vnkMarkSaved = function () {
        if (!editor || !ready || pending !== null || arriving) return;
        if (!changed && untouched()) return;
        var saved = String(field('content1').value);
        var copied = copiedSurface;
        copiedSurface = null;   // megabytes, needed once
        var source = editor.mode !== 'wysiwyg';
        // The source view's text is its own copy: cheap to take.
        var now = source ? editor.getData() : editor.getSnapshot();
        loaded = saved;
        if (source ? now !== saved : now !== copied) return;
        changed = false;
        // What resetDirty keeps, taken once.
        if (source) editor.resetDirty();
        else editor._.previousValue = now;
        watch();
    };

    // After a save that stored pictures: the body saved differs from the
    // one copied out only in those pictures' sources. They change in place
    // (`sources`: old to new, as the surface holds them; `edits`: [start,
    // end, text] of the copy, giving the body saved), so the caret, the undo
    // steps and what the user typed meanwhile stay; loading the saved body
    // again would lose them. The saved body becomes the unchanged one when
    // the surface is still as it was copied. The source view, a text, takes
    // the saved body as a fill would.
    window.vnkPicturesStored = function (sources, edits) {
        if (!editor || !ready || pending !== null || arriving) {
            // The program's copy of the body is then not the one here: the
            // body's input goes back to it whenever read.
            handed = null;
            return;
        }
        var text = String(field('content1').value);
        for (var e = edits.length - 1; e >= 0; --e)
            text = text.substring(0, edits[e][0]) + edits[e][2] + text.substring(edits[e][1]);
        field('content1').value = text;
        handed = text;
        if (editor.mode !== 'wysiwyg') {
            loadBody(text);
            return;
        }
        var now = editor.getSnapshot();
        var asCopied = copiedSurface !== null ? now === copiedSurface : !changed && untouched();
        copiedSurface = null;
        var images = editor.editable().$.getElementsByTagName('img');
        for (var i = 0; i < images.length; ++i) {
            var kept = images[i].getAttribute('data-cke-saved-src');
            var src = kept !== null ? kept : images[i].getAttribute('src');
            if (!Object.prototype.hasOwnProperty.call(sources, src)) continue;
            images[i].setAttribute('src', sources[src]);
            if (kept !== null) images[i].setAttribute('data-cke-saved-src', sources[src]);
        }
        loaded = text;
        if (asCopied) {
            changed = false;
            editor.resetDirty();
            watch();
        }
    };

    // While a body is on its way in (fetched, or being put in), the surface
    // shows the body before it, or none: it is not editable then, and a veil
    // with a word says that the body is loading. Keys typed meanwhile can
    // land in no body.
    var veil = null;
    var veilWord = null;  // what the veil says
    var veilStop = null;  // its 取消, shown while a long paste is made ready
    var pasting = false;  // a long paste waits for the veil to show
    function loading() {
        return !ready || arriving || pending !== null;
    }
    function showLoading() {
        var on = loading();
        if (editor && ready && editor.editable() && editor.readOnly !== on) {
            editor.setReadOnly(on);
            // Read-only or not, the tool bar gives the surface under the
            // program's source view nothing.
            if (outside) holdCommands(true);
        }
        if (!veil) return;
        on = on || pasting;
        veilWord.textContent = pasting ? '正在粘贴，请稍候……' : '正在载入正文，请稍候……';
        veilStop.style.display = pasting ? '' : 'none';
        if (on && editor && editor.container) {
            var r = editor.container.$.getBoundingClientRect();
            veil.style.top = Math.max(0, r.top) + 'px';
        }
        veil.style.display = on ? 'flex' : 'none';
    }

    // The program shows the body's source outside the page (true), or no
    // longer does (false); the body it hands back comes as any body does.
    window.vnkSourceOutside = function (on) {
        outside = !!on;
        if (editor && ready) holdCommands(outside);
        return true;
    };

    // While the program shows the source over the surface, the tool bar's
    // commands are off (a command would change a surface the source then
    // replaces) and the 源码 button is down. Not by making the editor
    // read-only: that touches the whole surface of a long body, and the
    // next copy of the body would take it for a change.
    function holdCommands(hold) {
        for (var name in editor.commands) {
            if (!Object.prototype.hasOwnProperty.call(editor.commands, name) || name === 'source') continue;
            if (hold) editor.commands[name].disable();
            else editor.commands[name].enable();
        }
        var button = editor.getCommand('source');
        if (button) button.setState(hold ? CKEDITOR.TRISTATE_ON : CKEDITOR.TRISTATE_OFF);
        if (hold) return;
        // What the selection and the undo steps allow, as they stand.
        if (editor.undoManager) editor.undoManager.refreshState();
        if (editor.mode === 'wysiwyg' && editor.editable()) {
            editor.forceNextSelectionCheck();
            editor.selectionChange(true);
        }
    }

    // While the program's main window is held by a job (an import, a
    // backup), the page takes no input: it looks so.
    window.vnkHeld = function (held) {
        document.body.classList.toggle('vnk-held', !!held);
    };

    // For the program's waits: true once the editing surface is up.
    window.vnkEditorReady = function () { return ready; };
    // True once the body last handed over is in the editing surface.
    window.vnkBodyLoaded = function () { return ready && pending === null && !arriving; };

    // What a click on "sethtml" does with a body: in the template editor a
    // change of page mode starts the editor anew; else the body goes in.
    function takeBody(value, full) {
        if (document.getElementById('tmpmode') && full !== fullPage) {
            fullPage = full;
            loaded = value;
            pending = value;
            create();
            return;
        }
        loadBody(value);
    }

    // A body the program hands over by address rather than inside a page
    // call: a body of megabytes then never holds the program up, and the
    // window keeps painting and taking input while it comes. It counts as
    // the body from now on; until it is in, the program reads the body from
    // its own copy and nothing counts as changed.
    window.vnkBodyFrom = function (address) {
        var full = wantsFullPage();
        var mine = ++arrivals;
        arriving = true;
        showLoading();
        var request = new XMLHttpRequest();
        request.open('GET', address);
        request.onload = function () {
            if (mine !== arrivals) return;
            if (request.status !== 200) {
                // Never the case for the program's own address; the body
                // shown stays, and the program keeps its copy as the body.
                console.error('body not received: ' + request.status);
                return;
            }
            arriving = false;
            handed = request.responseText;
            field('content1').value = handed;
            takeBody(handed, full);
        };
        request.send();
    };
    window.vnkBodyArriving = function () { return arriving; };
    // After a save that kept the body in place: the body's input holds what
    // the program saved, and the program has it. A body on its way counts
    // as handed over already.
    window.vnkMarkHanded = function () {
        if (!arriving) handed = String(field('content1').value);
    };
    // Whether `value` is the body as it came by address last: the program
    // has that one and need not be sent it back.
    window.vnkIsHandedBody = function (value) { return handed !== null && value === handed; };

    window.addEventListener('DOMContentLoaded', function () {
        var get = document.getElementById('gethtml');
        var set = document.getElementById('sethtml');
        get.addEventListener('click', function () {
            // A body on its way is not here to give: the input keeps its value.
            var body = currentBody();
            if (body === null) return;
            field('content1').value = body;
            // The surface this body was copied from, for a save's mark (a
            // body as it was loaded needs none).
            copiedSurface = editor && ready && editor.mode === 'wysiwyg' && (changed || !untouched())
                ? editor.getSnapshot() : null;
        });
        set.addEventListener('click', function () {
            // A body set here replaces one on its way.
            ++arrivals;
            arriving = false;
            showLoading();
            takeBody(field('content1').value, wantsFullPage());
        });
        var buttons = document.querySelectorAll('[data-command]');
        for (var i = 0; i < buttons.length; ++i) {
            buttons[i].addEventListener('click', function (e) {
                e.preventDefault();
                command(this.getAttribute('data-command'));
            });
        }
        veil = document.createElement('div');
        veil.id = 'vnkLoading';
        veil.className = 'vnk-veil';
        veilWord = document.createElement('span');
        veilWord.className = 'vnk-veil-word';
        veilWord.textContent = '正在载入正文，请稍候……';
        veil.appendChild(veilWord);
        // A long paste stops here, the body as it was before it.
        veilStop = document.createElement('button');
        veilStop.type = 'button';
        veilStop.id = 'vnkStopPaste';
        veilStop.textContent = '取消';
        veilStop.style.display = 'none';
        veilStop.addEventListener('click', function () {
            stopPaste();
            if (editor && ready) editor.focus();
        });
        veil.appendChild(veilStop);
        document.addEventListener('keydown', keyOnThePage, true);
        notice = document.createElement('div');
        notice.id = 'vnkNotice';
        notice.className = 'vnk-notice';
        document.body.appendChild(notice);
        document.addEventListener('mousedown', untell, true);
        document.body.appendChild(veil);
        fullPage = wantsFullPage();
        create();
        window.addEventListener('resize', fitHeight);
        window.addEventListener('scroll', keepTop);
    });
})();
