// The program as a user runs it (its own start, login and event loop), for
// a test that ends it from outside. Lines on standard output:
//   ready        the program stands in the state asked for
//   failed <why> it could not be brought there
// Usage: program_runner idle|typing|asked|import [<package>]
//   idle    logged in, the project shown
//   typing  text typed into the editor's body of the first record of
//           category 01, not saved ("SIGTERM 之前输入的文字")
//   asked   the same, then 退出: its question about the typing stands
//   import  the package imported through 导入数据, its job going on slowly
// VELNOMARK_HOME names the data folder, whose last project opens.
#include "PageInput.h"
#include "TestWait.h"
#include "app/ProgramRun.h"
#include "app/mainwindow/MainMenus.h"
#include "app/mainwindow/MainToolbar.h"
#include "app/mainwindow/frmMain.h"
#include "catalog/CategoryTree.h"
#include "catalog/RecordList.h"
#include "controls/commandbutton/CommandButton.h"
#include "core/startup/frmSplash.h"
#include "exchange/JobFeed.h"
#include "exchange/frmImportXML.h"
#include "platform/HeapRules.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "records/RecordPane.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace vnk;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

void clickNode(frmMain* w, const QString& key)
{
    w->TreeView->expandAll();
    QTreeWidgetItem* node = w->TreeView->nodeByKey(key);
    if (!node)
        return;
    w->TreeView->scrollToItem(node);
    QTest::mouseClick(w->TreeView->viewport(), Qt::LeftButton, {}, w->TreeView->visualItemRect(node).center());
}

QString typeIntoEditor(frmMain* w, const QString& text)
{
    clickNode(w, QStringLiteral("C01"));
    if (!waitUntil([w] { return w->ListView->rowCount() > 0; }))
        return QStringLiteral("no records listed");
    RecordList* list = w->ListView;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->indexOfRow(0)).center());
    if (!w->Toolbar->button(4)->isChecked())
        w->Toolbar->button(4)->click();
    WebBrowser* editor = w->WebBrowser2;
    if (!waitUntil([w, editor] {
            return w->recordPane->editorPage().isShown() && w->recordPane->editorPage().editorReady()
                   && editor->evaluate(QStringLiteral("vnkBodyLoaded()")).toBool();
        }))
        return QStringLiteral("the editor did not come up");
    QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                      centreOf(editor, QStringLiteral("document.querySelector('.cke_wysiwyg_frame')")));
    if (!waitUntil([editor] { return QApplication::focusWidget() == editor->focusProxy(); }))
        return QStringLiteral("the editor took no focus");
    QTest::keyClick(editor->focusProxy(), Qt::Key_End, Qt::ControlModifier);
    keyInText(editor->focusProxy(), text);
    if (!waitUntil([editor, text] {
            return editor->evaluate(QStringLiteral("CKEDITOR.instances.editorArea.getData()")).toString().contains(text);
        }))
        return QStringLiteral("the typing did not reach the body");
    return {};
}

// The import's job goes on a step at a time, slowly, so that the end comes
// in its middle; "ready" once it is at work.
QString startImport(frmMain* w, const QString& package)
{
    static std::atomic_bool atWork{false};
    setJobStepHook([] {
        if (!atWork.exchange(true))
            say(QStringLiteral("ready"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    clickNode(w, QStringLiteral("C"));
    w->menus.Data_ImportData->trigger();
    if (!waitUntil([w] { return w->findChild<frmImportXML*>() != nullptr; }))
        return QStringLiteral("no import window");
    auto* im = w->findChild<frmImportXML*>();
    im->InPath->setFocus();
    im->InPath->setText(package);
    // The job runs inside the click, until the program ends.
    QTimer::singleShot(0, im, [im] { QTest::mouseClick(im->cmdImport, Qt::LeftButton, {}, im->cmdImport->rect().center()); });
    return {};
}

// 退出 from the menu; "ready" once its first question stands.
void askToQuit(frmMain* w)
{
    auto* poll = new QTimer(w);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                say(QStringLiteral("ready"));
                poll->deleteLater();
                return;
            }
    });
    poll->start(20);
    QTimer::singleShot(0, w, [w] { w->menus.File_Exit->trigger(); });
}

} // namespace

int main(int argc, char** argv)
{
    setHeapRules();
    registerWebSchemes();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString state = args.value(1);
    return RunProgram(app, [&](frmSplash* splash, frmMain*) {
        QTimer::singleShot(0, splash, [splash, state, args] {
            QTest::mouseClick(splash->Command1, Qt::LeftButton, {}, splash->Command1->rect().center());
            frmMain* w = nullptr;
            if (!waitUntil([&w] {
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (auto* main = qobject_cast<frmMain*>(top); main && main->isVisible())
                            w = main;
                    return w != nullptr;
                })) {
                say(QStringLiteral("failed no main window"));
                return;
            }
            QString failed;
            if (state == QLatin1String("typing") || state == QLatin1String("asked"))
                failed = typeIntoEditor(w, QStringLiteral("SIGTERM 之前输入的文字"));
            else if (state == QLatin1String("import"))
                failed = startImport(w, args.value(2));
            if (!failed.isEmpty())
                say(QStringLiteral("failed ") + failed);
            else if (state == QLatin1String("asked"))
                askToQuit(w);
            else if (state != QLatin1String("import"))
                say(QStringLiteral("ready"));
        });
    });
}
