// The attachment list of a record on the large project (20,000 attachment
// rows), the category pie chart's counts over 100,000 records, and the HTML
// passes every saved record goes through: the tag filter and the localiser's
// scan and copies.
#include "BenchRegistry.h"

#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/FileOps.h"
#include "records/attachments/AttachmentPane.h"
#include "records/chart/PieChart.h"
#include "records/html/ResourceLocaliser.h"
#include "records/html/TagFilter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

volatile qsizetype g_sink = 0;

// Record-like HTML of about `bytes` characters: paragraphs with markup,
// links, event handlers, a script now and then, and `pictures` pictures
// named relative to the page's folder.
QString recordHtml(qsizetype bytes, int pictures)
{
    QString html = QStringLiteral("<html><head><title>t</title></head><body>");
    int n = 0;
    while (html.size() < bytes) {
        html += QStringLiteral("<p class=\"c\" onclick=\"x()\">知识库记录正文 Knowledge base text <b>bold</b> "
                               "<a href=\"http://example.com/page%1.htm\">link</a> monkey [note]</p>\n").arg(n);
        if (n % 20 == 0)
            html += QStringLiteral("<script>var a=[%1];</script><iframe src=\"x.htm\"></iframe>\n").arg(n);
        if (n < pictures)
            html += QStringLiteral("<img src=\"images/p%1.gif\" alt=\"p\">\n").arg(n);
        ++n;
    }
    html += QStringLiteral("</body></html>");
    return html;
}

} // namespace

VNK_BENCH("attachments: list fill and pie chart on the large project")
{
    vnk::SysSettings.LastProject = ctx.project;
    vnk::DBPath = vnk::DatabaseFolderWithSlash(ctx.project);
    if (!vnk::Load_DB()) {
        report(QStringLiteral("attachments: could not open the large project"), 0, vnk::LoadDbError());
        return;
    }
    const QString busiest = vnk::CurrentDB.scalar(QStringLiteral(
        "SELECT ForeignKey FROM tblAttachment GROUP BY ForeignKey ORDER BY count(*) DESC LIMIT 1")).toString();
    const qint64 rows = vnk::CurrentDB.scalar(QStringLiteral("SELECT count(*) FROM tblAttachment WHERE ForeignKey = ?"),
                                              {busiest}).toLongLong();
    vnk::AttachmentPane pane;
    pane.resize(900, 200);
    const double fill = bestOf(5, [&] { pane.Fill_AttachmentList(busiest); });
    report(QStringLiteral("Fill_AttachmentList, the record with the most"), fill,
           QStringLiteral("%1 listed of %2 rows, 20,000 in all").arg(pane.lvAttachment->topLevelItemCount()).arg(rows),
           QStringLiteral("< 20 ms"));
    // A record with 500 attachments, for the time a row takes; rolled back after.
    vnk::CurrentDB.begin();
    for (int i = 0; i < 500; ++i)
        vnk::CurrentDB.execute(QStringLiteral("INSERT INTO tblAttachment (ForeignKey, FileName, FileTitle) VALUES (?, ?, ?)"),
                               {QStringLiteral("99999999999999999"), QStringLiteral("2099%1.t%2").arg(i, 13, 10, QLatin1Char('0')).arg(i % 40),
                                QStringLiteral("附件%1").arg(i)});
    const double many = bestOf(3, [&] { pane.Fill_AttachmentList(QStringLiteral("99999999999999999")); });
    report(QStringLiteral("Fill_AttachmentList, 500 attachments of 40 types"), many,
           QStringLiteral("%1 listed").arg(pane.lvAttachment->topLevelItemCount()), QStringLiteral("< 100 ms"));
    vnk::CurrentDB.rollback();
    report(QStringLiteral("Fill_AttachmentList, a record without any"),
           bestOf(5, [&] { pane.Fill_AttachmentList(QStringLiteral("00000000000000000")); }),
           QStringLiteral("0 of 20,000 rows"), QStringLiteral("< 5 ms"));

    qsizetype slices = 0;
    const double pie = bestOf(5, [&] { slices = vnk::PieSlices(vnk::CurrentDB).size(); });
    report(QStringLiteral("PieSlices"), pie, QStringLiteral("%1 slices over %2 records").arg(slices).arg(vnk::RecordTotal),
           QStringLiteral("< 150 ms"));
    vnk::CloseAllDB();
}

VNK_BENCH("attachments: tag filter and localiser passes")
{
    // A quarter and the whole: the second figure should be about four times
    // the first (linear).
    for (qsizetype size : {qsizetype(256 * 1024), qsizetype(1024 * 1024)}) {
        const QString html = recordHtml(size, 0);
        report(QStringLiteral("FilterHtmlTags iframe,script,object"),
               bestOf(3, [&] { g_sink = vnk::FilterHtmlTags(html, QStringLiteral("iframe,script,object")).size(); }),
               QStringLiteral("%1 KB of HTML").arg(size / 1024),
               size > 256 * 1024 ? QStringLiteral("< 100 ms") : QStringLiteral("a quarter of the 1 MB figure"));
    }

    // A 200 KB record with 50 pictures beside it, copied into a project.
    QTemporaryDir page;
    for (int i = 0; i < 50; ++i) {
        QFile f(page.filePath(QStringLiteral("images/p%1.gif").arg(i)));
        QDir().mkpath(QFileInfo(f).path());
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(20 * 1024, 'g'));
    }
    const QString html = recordHtml(200 * 1024, 50);
    const QString project = QStringLiteral("AttachBench");
    vnk::removeRecursive(vnk::ProjectFolder(project));
    QDir().mkpath(vnk::ProjectAttachmentFolder(project));
    vnk::SysSettings.LastProject = project;
    report(QStringLiteral("SaveHtmlImages with no web pictures (the scan)"),
           bestOf(5, [&] { g_sink = vnk::SaveHtmlImages(html).size(); }), QStringLiteral("200 KB, 50 local pictures"),
           QStringLiteral("< 20 ms"));
    report(QStringLiteral("CopySrcFiles"), bestOf(3, [&] { g_sink = vnk::CopySrcFiles(html, page.path()).size(); }),
           QStringLiteral("200 KB, 50 pictures of 20 KB"), QStringLiteral("< 100 ms"));
    vnk::removeRecursive(vnk::ProjectFolder(project));
    vnk::SysSettings.LastProject.clear();
}
