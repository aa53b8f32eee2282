/* Where a long body comes in runs of blocks each laid out on its own (the
 * record page, the editing surface), the margins at a run's edges no longer
 * meet those of the runs beside it. Shared by both pages. */
// Where two margins met, the second run is drawn up by the smaller.
function vnkJoinRuns(content) {
    function edge(run, last) {
        var node = last ? run.lastChild : run.firstChild;
        while (node && node.nodeType == 3 && !/\S/.test(node.data))
            node = last ? node.previousSibling : node.nextSibling;
        return node && node.nodeType == 1 ? node : null;
    }
    // A block without attributes at a run's edge has the margins of any
    // other of its name there: each style read lays out the run it stands in.
    var known = {};
    function margin(element, side) {
        var key = element.attributes.length ? '' : element.tagName + ' ' + side;
        if (key && key in known) return known[key];
        var style = getComputedStyle(element);
        var value = side == 'top' ? style.marginTop : style.marginBottom;
        value = /^(inline|contents|none)/.test(style.display) || value.slice(-2) != 'px' ? NaN : parseFloat(value);
        if (key) known[key] = value;
        return value;
    }
    var runs = content.querySelectorAll(':scope > [data-vnk-run]');
    for (var i = 1; i < runs.length; i++) {
        var above = edge(runs[i - 1], true), below = edge(runs[i], false);
        if (!above || !below) continue;
        var a = margin(above, 'bottom'), b = margin(below, 'top');
        if (a > 0 && b > 0) runs[i].style.setProperty('--vnk-run-gap', -Math.min(a, b) + 'px');
    }
}
