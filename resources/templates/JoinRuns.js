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
    function margin(element, side) {
        var style = getComputedStyle(element);
        if (/^(inline|contents|none)/.test(style.display)) return NaN;
        var value = side == 'top' ? style.marginTop : style.marginBottom;
        return value.slice(-2) == 'px' ? parseFloat(value) : NaN;
    }
    var runs = content.querySelectorAll(':scope > [data-vnk-run]');
    for (var i = 1; i < runs.length; i++) {
        var above = edge(runs[i - 1], true), below = edge(runs[i], false);
        if (!above || !below) continue;
        var a = margin(above, 'bottom'), b = margin(below, 'top');
        if (a > 0 && b > 0) runs[i].style.setProperty('--vnk-run-gap', -Math.min(a, b) + 'px');
    }
}
