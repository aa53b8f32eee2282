/*
 * Generates an HTML reference page that repeats exactly for the same size, driven by a seeded
 * linear congruential generator. manualPageHtml builds numbered sections until their UTF-8 size
 * reaches the requested byte count. It then puts the fixed head and a table of contents linking to
 * each section id in front of them. Each section draws headings, paragraphs, code blocks, tables,
 * notes and lists from small word arrays. Every helper takes the same Pick by reference, so the
 * order of calls fixes the output, and any added or reordered draw changes the whole page after
 * that point.
 */
#include "ManualPage.h"

#include <QStringList>

namespace {

// A small fixed generator: the same page on every run.
class Pick {
public:
    // Advances a linear congruential state modulo 2^32 through unsigned wraparound and returns its
    // upper 24 bits, since the low bits of such a generator repeat with short periods.
    quint32 next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // Maps a draw into 0..n-1 by remainder; n must be positive, so callers pass counts of at least
    // one.
    int below(int n) { return int(next() % quint32(n)); }
    // Picks one element of a fixed array, with N taken from the array's type, so adding words to a
    // table changes later picks without any other edit.
    template <typename T, size_t N>
    const T& of(const T (&items)[N]) { return items[below(int(N))]; }

private:
    // Fixed seed: every Pick starts in the same state, which is what makes a page repeat for the
    // same size.
    quint32 m_state = 20260101u;
};

const char* const kWords[] = {
    "the", "option", "value", "returns", "record", "category", "index", "page", "file", "when", "each",
    "configuration", "server", "client", "buffer", "request", "handler", "default", "is", "set", "to",
    "a", "of", "and", "with", "without", "module", "function", "parameter", "string", "list", "table",
};
const char* const kHan[] = {
    "配置", "参数", "返回值", "记录", "分类", "索引", "页面", "文件", "默认", "服务器", "客户端", "缓冲区",
    "请求", "处理", "模块", "函数", "字符串", "列表", "表格", "说明", "示例", "注意", "选项", "设置",
};
// These lines contain <, > and &, which codeBlock escapes before they enter the page.
const char* const kCode[] = {
    "int main(int argc, char **argv)", "    struct config *cfg = config_load(path);",
    "    if (cfg == NULL) return 1;", "    for (i = 0; i < n; i++) {", "        total += item[i].size;",
    "    }", "    printf(\"%s: %d\\n\", name, total);", "$ ./configure --prefix=/usr/local && make",
    "    return handler_run(cfg, &request);", "# set the buffer size in bytes", "buffer_size = 65536",
};
const char* const kColours[] = {"#a31515", "#0000ff", "#267f99", "#795e26", "#008000", "#af00db"};

QString sentence(Pick& p)
{
    QString s;
    // Between 8 and 21 words, since below(14) yields 0..13.
    const int words = 8 + p.below(14);
    for (int i = 0; i < words; ++i) {
        if (i)
            s += QLatin1Char(' ');
        // About one word in three is Chinese, the rest English.
        s += QLatin1String(p.below(3) == 0 ? p.of(kHan) : p.of(kWords));
    }
    return s + QLatin1Char('.');
}

// A paragraph: sentences, an inline-styled word, code, a link to a section.
QString paragraph(Pick& p, int sections)
{
    // One paragraph in six is indented by an inline style.
    QString s = p.below(6) == 0 ? QStringLiteral("<p style=\"margin-left:2em\">") : QStringLiteral("<p>");
    const int sentences = 2 + p.below(4);
    for (int i = 0; i < sentences; ++i) {
        s += sentence(p) + QLatin1Char(' ');
        // Four of five sentences are followed by a styled word, inline code, a section link or an
        // outside link; a draw of 4 adds nothing.
        switch (p.below(5)) {
        case 0:
            s += QStringLiteral("<span style=\"color:%1;font-weight:bold\">%2</span> ")
                     .arg(QLatin1String(p.of(kColours)), QLatin1String(p.of(kWords)));
            break;
        case 1:
            s += QStringLiteral("<code>%1_%2</code> ").arg(QLatin1String(p.of(kWords))).arg(p.below(100));
            break;
        case 2:
            // Targets run from s1 to s<sections>, where sections is the count manualPageHtml
            // estimates before building any section.
            s += QStringLiteral("<a href=\"#s%1\">%2 %1</a> ").arg(p.below(sections) + 1).arg(QLatin1String(p.of(kHan)));
            break;
        case 3:
            s += QStringLiteral("<a href=\"https://example.org/doc/%1.html\">%1</a> ").arg(QLatin1String(p.of(kWords)));
            break;
        default:
            break;
        }
    }
    return s + QStringLiteral("</p>\n");
}

QString codeBlock(Pick& p)
{
    QString s = QStringLiteral("<pre class=\"code\">");
    const int lines = 3 + p.below(10);
    for (int i = 0; i < lines; ++i)
        s += QString::fromLatin1(p.of(kCode)).toHtmlEscaped() + QLatin1Char('\n');
    return s + QStringLiteral("</pre>\n");
}

QString table(Pick& p)
{
    // A header row, then 3 to 12 parameter rows; each row numbers its name with the row index and
    // draws a default value in 0..4095.
    QString s = QStringLiteral("<table class=\"params\"><tr><th>名称</th><th>类型</th><th>默认</th><th>说明</th></tr>\n");
    const int rows = 3 + p.below(8);
    for (int i = 0; i < rows; ++i)
        s += QStringLiteral("<tr><td><code>%1_%2</code></td><td>%3</td><td style=\"text-align:right\">%4</td><td>%5</td></tr>\n")
                 .arg(QLatin1String(p.of(kWords))).arg(i).arg(QLatin1String(p.of(kHan))).arg(p.below(4096))
                 .arg(sentence(p));
    return s + QStringLiteral("</table>\n");
}

QString section(Pick& p, int number, int sections)
{
    QString s = QStringLiteral("<div class=\"section\" id=\"s%1\">\n<h2>%1. %2 %3</h2>\n")
                    .arg(number).arg(QLatin1String(p.of(kHan)), QLatin1String(p.of(kWords)));
    // Each section nests 2 to 4 subsections with ids s<number>-<k>, each holding 2 to 6 blocks.
    const int subsections = 2 + p.below(3);
    for (int k = 1; k <= subsections; ++k) {
        s += QStringLiteral("<div class=\"section\" id=\"s%1-%2\">\n<h3>%1.%2 %3</h3>\n")
                 .arg(number).arg(k).arg(QLatin1String(p.of(kHan)));
        const int blocks = 2 + p.below(5);
        for (int b = 0; b < blocks; ++b) {
            // Draws 0 to 3 give a code block, table, note or three-item list; 4 to 6 give a
            // paragraph, so paragraphs make up about three blocks in seven.
            switch (p.below(7)) {
            case 0:
                s += codeBlock(p);
                break;
            case 1:
                s += table(p);
                break;
            case 2:
                s += QStringLiteral("<div class=\"note\"><p><b>注意：</b>%1</p></div>\n").arg(sentence(p));
                break;
            case 3:
                s += QStringLiteral("<ul>\n<li>%1</li>\n<li>%2</li>\n<li>%3</li>\n</ul>\n")
                         .arg(sentence(p), sentence(p), sentence(p));
                break;
            default:
                s += paragraph(p, sections);
            }
        }
        s += QStringLiteral("</div>\n");
    }
    return s + QStringLiteral("</div>\n");
}

// Opens the document up to the h1 of div.document; manualPageHtml closes div.document, body and
// html after the last section.
const char kHead[] =
    "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>参考手册（单页）</title>\n"
    "<style type=\"text/css\">\n"
    "body { font-family: \"Noto Sans\", sans-serif; font-size: 15px; line-height: 1.6; color: #222; margin: 0 auto; max-width: 60em; padding: 0 1em; }\n"
    "h1 { font-size: 2em; border-bottom: 2px solid #ddd; }\n"
    "h2 { font-size: 1.5em; margin-top: 2em; border-bottom: 1px solid #eee; }\n"
    "h3 { font-size: 1.2em; margin-top: 1.5em; }\n"
    "a { color: #0366d6; text-decoration: none; }\n"
    "a:hover { text-decoration: underline; }\n"
    "code { font-family: monospace; background: #f3f3f3; padding: 0 3px; border-radius: 3px; }\n"
    "pre.code { background: #f6f8fa; border: 1px solid #e1e4e8; padding: 8px 12px; overflow: auto; line-height: 1.4; }\n"
    "table.params { border-collapse: collapse; margin: 1em 0; }\n"
    "table.params th, table.params td { border: 1px solid #ccc; padding: 3px 8px; vertical-align: top; }\n"
    "table.params th { background: #eef; }\n"
    ".note { border-left: 4px solid #f0ad4e; background: #fcf8e3; padding: 2px 12px; margin: 1em 0; }\n"
    ".toc ul { list-style: none; padding-left: 1.2em; }\n"
    "div.section > div.section { margin-left: 0.5em; }\n"
    "</style>\n</head>\n<body>\n<div class=\"document\">\n<h1>参考手册</h1>\n";

} // namespace

QString manualPageHtml(qsizetype bytes)
{
    // The chapters first, then the table of contents that leads to them.
    Pick p;
    QStringList sections;
    qsizetype size = 0;
    // About one section per 3,000 bytes, e.g. 300,000 bytes gives 101 link targets; the +1 keeps
    // it at least 1, so below() never gets zero.
    const int guess = int(bytes / 3000) + 1; // sections, for the links' targets
    // Builds whole sections until the running total reaches bytes, so the last one overshoots; a
    // bytes of zero or less builds none and leaves an empty contents list.
    while (size < bytes) {
        // Section numbers start at 1, taken from the count before appending.
        sections.append(section(p, sections.size() + 1, guess));
        // Counts each section's UTF-8 size plus a flat 60 bytes; the head and the contents list
        // are not measured, so the total is approximate.
        size += sections.last().toUtf8().size() + 60;
    }
    QString toc = QStringLiteral("<div class=\"toc\"><h2>目录</h2><ul>\n");
    for (int i = 1; i <= sections.size(); ++i)
        toc += QStringLiteral("<li><a href=\"#s%1\">%1. 第%1节</a></li>\n").arg(i);
    toc += QStringLiteral("</ul></div>\n");
    // Head, contents and sections in order, then the closing tags that kHead left open.
    return QString::fromUtf8(kHead) + toc + sections.join(QString()) + QStringLiteral("</div>\n</body>\n</html>\n");
}
