// The record pane: a record of 200 KB with 50 pictures shown as a page and
// saved from the editor; a record of 5 MB through the editor and back; arrow
// keys through a list of 10,000 records with the record page following.
#include "BenchProject.h"
#include "BenchRegistry.h"
#include "BenchWindow.h"

#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "core/commands/AddressRouter.h"
#include "core/commands/CommandRegistry.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordCommands.h"
#include "records/RecordPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>

namespace {

QString bigContent(int bytes, int pictures, const QString& project)
{
    QString html;
    const QString folder = vnk::ProjectAttachmentFolder(project);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (int i = 0; i < pictures; ++i) {
        const QString name = QStringLiteral("20260101000%1.jpg").arg(100000 + i);
        picture.save(folder + QLatin1Char('/') + name);
        html += QStringLiteral("<p><img src=\"%1\"></p>").arg(name);
    }
    int n = 0;
    while (html.size() < bytes / 2)   // about three bytes a character in UTF-8
        html += QStringLiteral("<p>第%1段：知识管理 knowledge base 的正文，带有<b>粗体</b>和<i>斜体</i>。</p>\n").arg(++n);
    return html;
}

struct Pane {
    QWidget window;
    vnk::CategoryTree tree{&window};
    vnk::RecordList list{&window};
    vnk::WebBrowser* view = new vnk::WebBrowser(&window);
    vnk::WebBrowser* editor = new vnk::WebBrowser(&window);
    vnk::CommandRegistry registry;
    vnk::AddressRouter router;
    vnk::RecordPane* pane = nullptr;
    bool modeDown = false;
    Pane()
    {
        tree.setRecordList(&list);
        list.setCategoryTree(&tree);
        pane = new vnk::RecordPane(view, editor, &list, &tree, &window);
        pane->setModeButton([this] { return modeDown; }, [this](bool d) { modeDown = d; });
        router.attach(view);
        router.attach(editor);
        vnk::registerRecordAddresses(router, pane);
        vnk::registerRecordCommands(registry, pane, &list, [] { return true; });
        vnk::connectRecordList(&list, pane);
        window.resize(1200, 800);
        list.setGeometry(0, 0, 300, 800);
        view->setGeometry(300, 0, 900, 800);
        editor->setGeometry(300, 0, 900, 800);
        window.show();
        pane->loadEditorPage();
    }
};

} // namespace

VNK_BENCH("records: record page, editor and save")
{
    const QString copy = QStringLiteral("RecordsBench");
    if (!openBenchCopy(ctx, copy)) {
        report(QStringLiteral("records: could not copy the large project"), 0, vnk::LoadDbError());
        return;
    }
    vnk::setMsgBoxHandler([](const vnk::MsgBoxRequest&) { return int(vnk::vbOK); });
    Pane p;
    p.tree.Fill_TreeCategories();

    const QString content = bigContent(200 * 1024, 50, copy);
    vnk::CurrentDB.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, Keywords) "
                                          "VALUES ('20260101000000999', '98', '大记录', ?, '知识 管理')"),
                           {content});
    const qint64 id = vnk::CurrentDB.lastInsertId();
    p.tree.selectKey(QStringLiteral("D"));
    p.list.setRightButtonFlag(true);
    p.tree.Treeview_NodeClick();
    p.list.selectKey(QStringLiteral("ID%1").arg(id));

    // Shown: from the click to the page's load.
    const double shown = bestOf(5, [&] {
        vnk::SysSettings.LastItem = QString::number(id);
        p.pane->ShowWebView();
        waitFor([&] { return p.view->isDocumentComplete(); }, 60000);
    });
    report(QStringLiteral("ShowWebView"), shown, QStringLiteral("%1 KB, 50 pictures").arg(content.toUtf8().size() / 1024),
           QStringLiteral("< 150 ms"));

    vnk::SysMode = vnk::EditMode::Edit;
    p.pane->ShowRecord();
    waitFor([&] { return p.pane->editorPage().editorReady(); }, 60000);
    const double saved = bestOf(5, [&] { p.pane->SaveRecord(); });
    report(QStringLiteral("SaveRecord"), saved, QStringLiteral("%1 KB").arg(content.toUtf8().size() / 1024),
           QStringLiteral("< 150 ms"));

    // Arrow keys through 10,000 records: the record page follows each key.
    // Measured with a short record in the editor and again with the 5 MB one
    // there: leaving a record asks the editor whether it holds changes.
    vnk::CurrentDB.execute(QStringLiteral("UPDATE tblMain SET ClassID = '0205' WHERE ID <= 10000"));
    p.tree.Fill_TreeCategories();
    const int keys = 200;
    auto arrowKeys = [&] {
        p.tree.selectKey(QStringLiteral("C0205"));
        p.tree.Treeview_NodeClick();
        vnk::SysMode = vnk::EditMode::View;
        p.modeDown = false;
        p.list.setFocus();
        p.list.setCurrentIndex(p.list.indexOfRow(0));
        QElapsedTimer k;
        k.start();
        for (int i = 0; i < keys; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(&p.list, &down);
            waitFor([&] { return p.view->isDocumentComplete(); }, 60000);
        }
        return k.nsecsElapsed() / 1e6 / keys;
    };
    const double arrowsShort = arrowKeys();
    // Back to the record, into the editor.
    p.tree.selectKey(QStringLiteral("D"));
    p.tree.Treeview_NodeClick();
    p.list.selectKey(QStringLiteral("ID%1").arg(id));
    vnk::SysSettings.LastItem = QString::number(id);
    vnk::SysMode = vnk::EditMode::Edit;

    // 5 MB through the editor: opened, saved, stored exactly as it was.
    const QString huge = bigContent(5 * 1024 * 1024, 0, copy);
    vnk::CurrentDB.execute(QStringLiteral("UPDATE tblMain SET Content = ? WHERE ID = ?"), {huge, id});
    QElapsedTimer t;
    t.start();
    p.pane->ShowRecord();
    waitFor([&] {
        return p.editor->evaluate(QStringLiteral("vnkBodyLoaded()")).toBool();
    }, 300000);
    const double opened = t.nsecsElapsed() / 1e6;
    // Saved at once, while the page still lays out the body it took in,
    // then again once the page answers.
    t.restart();
    p.pane->SaveRecord();
    const double savedAtOnce = t.nsecsElapsed() / 1e6;
    p.editor->evaluate(QStringLiteral("1"));
    const double huge_saved = bestOf(3, [&] { p.pane->SaveRecord(); });
    const bool same = vnk::CurrentDB.scalar(QStringLiteral("SELECT Content FROM tblMain WHERE ID = ?"), {id}).toString() == huge;
    report(QStringLiteral("ShowRecord, 5 MB into the editor"), opened, QStringLiteral("%1 KB").arg(huge.toUtf8().size() / 1024));
    report(QStringLiteral("SaveRecord, 5 MB, untouched"), huge_saved,
           QStringLiteral("%1; %2 ms when saved as soon as the body is in")
               .arg(same ? QStringLiteral("content byte-identical") : QStringLiteral("CONTENT CHANGED"))
               .arg(savedAtOnce, 0, 'f', 0),
           QStringLiteral("< 500 ms"));

    // Changed, then saved: the body copied out once, until the page answers
    // again (the keys typed next wait for it).
    const double changedSave = bestOf(3, [&] {
        p.editor->evaluate(QStringLiteral("CKEDITOR.instances.editorArea.insertText('x'),1"));
        p.pane->SaveRecord();
        p.editor->evaluate(QStringLiteral("1"));
    });
    report(QStringLiteral("SaveRecord, 5 MB, changed, until the page answers again"), changedSave,
           QStringLiteral("%1 KB").arg(huge.toUtf8().size() / 1024));

    const double arrowsLong = arrowKeys();
    report(QStringLiteral("Arrow key to record page shown, per key"), arrowsShort,
           QStringLiteral("%1 keys in a list of %2").arg(keys).arg(p.list.rowCount()));
    report(QStringLiteral("Arrow key to record page shown, 5 MB record in the editor"), arrowsLong,
           QStringLiteral("%1 keys; %2 x the keys with a short record there").arg(keys).arg(arrowsLong / std::max(0.001, arrowsShort), 0, 'f', 2),
           QStringLiteral("<= 1.5 x with a short record"));
    vnk::setMsgBoxHandler(nullptr);
}
