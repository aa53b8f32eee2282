/*
 * Text helpers for capture and import: titles from dragged text and from window captions, plain
 * text turned into HTML, the visible text of an HTML fragment, and the save modes and append
 * separators with the content each one gives. HtmlVisibleText walks the tags found by scanTags,
 * passing the text between them through withoutUnseen and entity decoding while a small state of
 * pending blank, pre depth and hidden element decides what is written. BuildSaveContent picks the
 * content by SaveMode, and AppendSeparator gives the markup for each index of
 * appendSeparatorTexts.
 */
#include "capture/CaptureText.h"

#include "common/html/HtmlComment.h"
#include "core/util/StrConvert.h"
#include "records/html/HtmlScan.h"
#include "records/html/TagFilter.h"

#include <QRegularExpression>
#include <QSet>

namespace vnk {

namespace {

// U+2026, the single-character ellipsis.
const QChar kEllipsis(0x2026);

QString trimLeftBlanks(const QString& text)
{
    qsizetype from = 0;
    // Only spaces are skipped; tabs and other blanks stay.
    while (from < text.size() && text.at(from) == QLatin1Char(' '))
        ++from;
    return text.mid(from);
}

// The text between two tags (no "</" before a letter is left in it) without
// the comments and declarations in it ("<!DOCTYPE html>"), which are not
// visible text; comments end where the browser ends them.
QString withoutUnseen(const QString& raw)
{
    QString out;
    qsizetype i = 0;
    while (i < raw.size()) {
        const qsizetype lt = raw.indexOf(QLatin1Char('<'), i);
        const QChar next = lt >= 0 && lt + 1 < raw.size() ? raw[lt + 1] : QChar();
        // "</" before anything but a letter is a comment to the next ">".
        const bool endTagComment = next == QLatin1Char('/') && lt + 2 < raw.size();
        if (next != QLatin1Char('!') && next != QLatin1Char('?') && !endTagComment) {
            // An ordinary "<" is copied with the text before it and the scan goes on after it;
            // with no "<" left, the rest is copied whole.
            const qsizetype to = lt < 0 ? raw.size() : lt + 1;
            out += QStringView(raw).mid(i, to - i);
            i = to;
            continue;
        }
        out += QStringView(raw).mid(i, lt - i);
        if (QStringView(raw).mid(lt, 4) == QLatin1String("<!--")) {
            // A comment ends wherever htmlCommentEnd says; any other declaration ends at the next
            // ">", or at the end of the text when none follows.
            i = htmlCommentEnd(raw, lt);
        } else {
            const qsizetype close = raw.indexOf(QLatin1Char('>'), lt);
            i = close < 0 ? raw.size() : close + 1;
        }
    }
    return out;
}

} // namespace

QString DraggedTextTitle(const QString& text)
{
    // Only the first 1000 characters are looked at, and LF becomes CR so either line end splits
    // lines.
    QString t = text.left(1000);
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    qsizetype from = 0;
    // Leading empty lines are skipped, so the title is the first line that has text.
    while (from < t.size() && t.at(from) == QLatin1Char('\r'))
        ++from;
    t = t.mid(from);
    const qsizetype cr = t.indexOf(QLatin1Char('\r'));
    if (cr < 0)
        return trimLeftBlanks(t.left(50));
    const QString line = t.left(cr);
    // Example: a first line of 60 characters gives its first 50 plus "…"; a line of 50 or fewer is
    // returned as it stands, spaces included.
    if (TrimBlanks(line).size() > 50)
        return trimLeftBlanks(line.left(50)) + kEllipsis;
    return line;
}

QString CaptionTitle(const QString& caption)
{
    qsizetype cut = caption.size();
    // The caption is cut at the earliest of " - " and " — ": "Page - Site — Browser" gives "Page";
    // with neither dash the whole caption is kept.
    for (const QString& dash : {QStringLiteral(" - "), QStringLiteral(" \u2014 ")}) {
        const qsizetype at = caption.indexOf(dash);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    return caption.left(cut);
}

QString CollectMatches(const QString& pattern, const QString& text)
{
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    QString out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out += it.next().captured(0) + QStringLiteral("<BR>");
    return out;
}

QString PlainTextToHtml(const QString& text)
{
    QString s = text;
    // TextToHtml leaves "&" alone and makes two "<BR>" of CR LF.
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return TextToHtml(s);
}

QString HtmlVisibleText(const QString& html)
{
    static const QSet<QString> blocks = {
        QStringLiteral("p"),       QStringLiteral("div"),     QStringLiteral("h1"),      QStringLiteral("h2"),
        QStringLiteral("h3"),      QStringLiteral("h4"),      QStringLiteral("h5"),      QStringLiteral("h6"),
        QStringLiteral("li"),      QStringLiteral("ul"),      QStringLiteral("ol"),      QStringLiteral("dl"),
        QStringLiteral("dt"),      QStringLiteral("dd"),      QStringLiteral("tr"),      QStringLiteral("table"),
        QStringLiteral("blockquote"), QStringLiteral("pre"),  QStringLiteral("hr"),      QStringLiteral("address"),
        QStringLiteral("section"), QStringLiteral("article"), QStringLiteral("header"),  QStringLiteral("footer"),
        QStringLiteral("center"),  QStringLiteral("form"),    QStringLiteral("body"),
    };
    // Elements whose text is never shown.
    static const QSet<QString> hidden = {QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("title"),
                                         QStringLiteral("head"), QStringLiteral("noscript"), QStringLiteral("template")};
    QString out;
    bool space = false; // a blank is due before the next visible character
    int pre = 0;
    QString hiddenUntil; // the end tag that ends a hidden element
    auto newline = [&] {
        // A newline is added only when the text does not already end in one, so runs of block tags
        // leave no empty lines.
        if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
            out += QLatin1Char('\n');
        space = false;
    };
    // The tag scan passes over declarations and comments: they lie in the
    // text between tags.
    auto addText = [&](const QString& raw) {
        // withoutUnseen runs only when the text holds a "<", which is where comments and
        // declarations can be.
        const QString text = decodeEntities(raw.contains(QLatin1Char('<')) ? withoutUnseen(raw) : raw);
        for (QChar c : text) {
            // A no-break space is treated as an ordinary space.
            if (c == QChar(0x00A0))
                c = QLatin1Char(' ');
            if (pre > 0) {
                // Inside pre, every character except CR is kept as is, without collapsing blanks.
                if (c != QLatin1Char('\r'))
                    out += c;
                continue;
            }
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                space = true;
                continue;
            }
            // A run of blanks becomes one space, and never at the start of the text or of a line.
            if (space && !out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
                out += QLatin1Char(' ');
            space = false;
            out += c;
        }
    };
    qsizetype pos = 0;
    for (const HtmlTag& tag : scanTags(html)) {
        if (hiddenUntil.isEmpty())
            addText(html.mid(pos, tag.start - pos));
        pos = tag.end;
        if (!hiddenUntil.isEmpty()) {
            // While a hidden element is open, its text and tags are dropped until its own end tag.
            if (tag.closing && tag.name == hiddenUntil)
                hiddenUntil.clear();
            continue;
        }
        if (!tag.closing && hidden.contains(tag.name)) {
            hiddenUntil = tag.name;
            continue;
        }
        if (tag.name == QLatin1String("br")) {
            out += QLatin1Char('\n');
            space = false;
        } else if (blocks.contains(tag.name)) {
            newline();
            if (tag.name == QLatin1String("pre"))
                pre = std::max(0, pre + (tag.closing ? -1 : 1));
        } else if (tag.name == QLatin1String("td") || tag.name == QLatin1String("th")) {
            // An opening cell tag keeps neighbouring cells apart with a space.
            if (!tag.closing)
                space = true;
        }
    }
    if (hiddenUntil.isEmpty())
        addText(html.mid(pos));
    // Newlines at both ends are removed, so an empty fragment gives "".
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    while (out.startsWith(QLatin1Char('\n')))
        out.remove(0, 1);
    return out;
}

QStringList saveModeTexts()
{
    return {QStringLiteral("保存网页中选中部分（图片+文字）"), QStringLiteral("保存完整网页（图片+文字）"),
            QStringLiteral("保存网页中选中部分的图片（仅图片）"), QStringLiteral("保存网页中选中部分的文字（HTML 格式）"),
            QStringLiteral("保存网页中选中部分的文字（TEXT 格式）")};
}

QString BuildSaveContent(SaveMode mode, const QString& html, const QString& text, const QString& source,
                         const std::function<QString(const QString&)>& downloadPage)
{
    switch (mode) {
    case SaveMode::Selection: return html;
    // Whole-page mode fetches the trimmed source; without a downloader it gives "".
    case SaveMode::WholePage: return downloadPage ? downloadPage(TrimBlanks(source)) : QString();
    // A ">" inside a quoted value is part of the tag; a quote that never
    // closes on its line leaves the tag ending at its first ">".
    case SaveMode::PicturesOnly:
        // Each img tag found is followed by "<BR>", so the pictures stand one per line.
        return CollectMatches(QStringLiteral("<img(?:\"[^\"\n]*\"|'[^'\n]*'|[^>\"'\n]|[\"'])+?>"), html);
    // Text as HTML keeps the selection's markup but drops its img tags.
    case SaveMode::TextAsHtml: return FilterHtmlTags(html, QStringLiteral("img"));
    // Stored as HTML, so that its line breaks show and nothing in it is markup.
    case SaveMode::PlainText: return PlainTextToHtml(text);
    }
    // Reached only for a mode value outside the enum; it keeps the selection as it is.
    return html;
}

QStringList appendSeparatorTexts()
{
    return {QStringLiteral("接上节"), QStringLiteral("换行"), QStringLiteral("加空行"), QStringLiteral("加分隔线")};
}

QString AppendSeparator(int index)
{
    switch (index) {
    case 1: return QStringLiteral("<BR>");
    case 2: return QStringLiteral("<P/>");
    case 3: return QStringLiteral("<HR>");
    // Index 0 and any unknown index give no separator, so the new content joins the old directly.
    default: return {};
    }
}

QString AppendCaption(const QString& title)
{
    // At most ten characters of the title are kept, and the ellipsis is added even to shorter
    // titles.
    return QStringLiteral("追加到[ ") + title.left(10) + kEllipsis + QStringLiteral(" ]");
}

} // namespace vnk
