#include "capture/CaptureCommands.h"

#include "capture/SingleFileImport.h"
#include "capture/frmFloatWindow.h"
#include "capture/frmImportFiles.h"
#include "catalog/CategoryTree.h"
#include "catalog/CommandGuards.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/commands/CommandRegistry.h"
#include "platform/Forms.h"
#include "platform/MainHold.h"
#include "platform/WaitBeside.h"
#include "platform/FileDialogs.h"

#include <QDir>
#include <QEvent>
#include <QTimer>
#include <atomic>
#include <memory>

namespace vnk {

namespace {

// Keeps the floating window of one main window.
class FloatWindowKeeper : public QObject {
public:
    FloatWindowKeeper(const CaptureHost& host) : QObject(host.mainWindow), m_host(host)
    {
        setObjectName(QStringLiteral("FloatWindowKeeper"));
        if (host.mainWindow)
            host.mainWindow->installEventFilter(this);
    }
    ~FloatWindowKeeper() override { close(); }

    void show()
    {
        if (!m_window) {
            m_window = new frmFloatWindow(m_host);
            m_window->Form_Load(); // loading shows it
        } else {
            m_window->show();
        }
    }
    void hide()
    {
        if (m_window)
            m_window->hide();
    }
    void close()
    {
        if (m_window)
            m_window->close();
    }
    frmFloatWindow* window() const { return m_window; }

protected:
    // The window stays above the main window also where the window system
    // keeps no window above the others (no window manager): it is raised
    // whenever the main window comes up.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_window && m_window->isVisible()
            && (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate))
            QTimer::singleShot(0, m_window.data(), [w = m_window] {
                if (w)
                    w->raise();
            });
        return QObject::eventFilter(watched, event);
    }

private:
    CaptureHost m_host;
    QPointer<frmFloatWindow> m_window;
};

FloatWindowKeeper* keeperOf(QWidget* mainWindow)
{
    return mainWindow ? mainWindow->findChild<FloatWindowKeeper*>(QStringLiteral("FloatWindowKeeper"),
                                                                  Qt::FindDirectChildrenOnly)
                      : nullptr;
}

} // namespace

frmFloatWindow* floatWindowOf(QWidget* mainWindow)
{
    FloatWindowKeeper* keeper = keeperOf(mainWindow);
    return keeper ? keeper->window() : nullptr;
}

void ImportSingleFile(const CaptureHost& host, bool wordDocument)
{
    if (!CurrentDB.isOpen() || SysSettings.LastProject.isEmpty())
        return;
    // Letter case counts in file names here: both spellings are offered.
    const QString filter = wordDocument
        ? QStringLiteral("WORD 文件(*.doc *.DOC *.docx *.DOCX *.rtf *.RTF)")
        : QStringLiteral("HTML 文件(*.htm *.HTM *.html *.HTML)");
    const QString path = QDir::toNativeSeparators(
        ChooseFileToOpen(host.mainWindow, QStringLiteral("打开文件"), filter));
    if (path.isEmpty())
        return;
    if (host.statusText)
        host.statusText(5, QStringLiteral("正在导入文件，请稍候。。。"));
    // A failed import leaves no "please wait" behind: the panel names the
    // category again.
    const auto importEnded = [&host] {
        if (host.statusText && host.tree && host.tree->currentItem())
            host.statusText(5, QStringLiteral("ClassName: ") + host.tree->currentItem()->text(0));
    };
    // Converting and reading run beside the window, which paints under the
    // busy pointer and the job's box; other clicks and keys start nothing.
    struct Work {
        DocumentConverter::Result converted;
        ImportedPage page;
    };
    auto work = std::make_shared<Work>();
    // A job the program waits for until its outcome is told (the quit names
    // it); the window's close button meanwhile is refused by the gate, never
    // let through unasked.
    const QString jobName = wordDocument ? QStringLiteral("导入单个 WORD 文档") : QStringLiteral("导入单个 HTML 网页");
    Hold job(host.mainWindow, MainHold::Job{jobName, [] { DocumentConverter::cancel(); }});
    // The box the other conversions show: after a moment, with 取消, which
    // stops the converter; a stop after the conversion keeps the page unread.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    const bool userStopped = runBesideInBox(
        host.mainWindow, wordDocument ? QStringLiteral("正在转换文档，请稍候……") : QStringLiteral("正在导入文件，请稍候……"),
        QStringLiteral("frmConvertProgress"),
        QStringLiteral("正在%1，请稍候。").arg(jobName),
        [work, path, wordDocument, stopped] {
            QString page = path;
            if (wordDocument) {
                work->converted = ConvertDoc2Html(path);
                if (!work->converted.ok)
                    return;
                page = work->converted.outputFile;
            }
            if (!*stopped)
                work->page = ReadImportedPage(page, wordDocument ? path : QString());
        },
        [stopped] {
            *stopped = true;
            DocumentConverter::cancel();
        });
    if (userStopped || (wordDocument && work->converted.cancelled)) {
        importEnded();
        MsgBox(wordDocument ? QStringLiteral("导入已停止：文档转换已取消，没有导入任何内容。")
                            : QStringLiteral("导入已停止，没有导入任何内容。"),
               vbInformation, {}, host.mainWindow);
        return;
    }
    if (wordDocument && !work->converted.ok) {
        importEnded();
        // Nothing is imported: no page of an earlier conversion stands in.
        MsgBox(work->converted.error, vbExclamation, {}, host.mainWindow);
        return;
    }
    const SavedRecord saved = StoreImportedPage(CurrentDB, work->page, path,
                                                host.tree ? host.tree->selectedKey() : QString(), SysSettings.UserName);
    if (!saved.ok) {
        importEnded();
        MsgBox(QStringLiteral("导入失败：") + saved.error, vbExclamation, {}, host.mainWindow);
        return;
    }
    job.release();
    IDKey = saved.idKey;
    ShowCapturedRecord(host, saved.id, saved.code, saved.title, true);
}

void ImportFiles(const CaptureHost& host)
{
    if (!host.tree || !CurrentDB.isOpen())
        return;
    const QString key = host.tree->selectedKey();
    if (!CheckImportTarget(key))
        return;
    NewCategoryID = host.tree->GetNewClassID(key, -1);
    frmImportFiles::Open(host);
}

void registerCaptureCommands(CommandRegistry& registry, const CaptureHost& host)
{
    auto* keeper = new FloatWindowKeeper(host);
    registry.add(QStringLiteral("FloatWindow.Show"), [keeper] { keeper->show(); });
    registry.add(QStringLiteral("FloatWindow.Hide"), [keeper] { keeper->hide(); });
    registry.add(QStringLiteral("FloatWindow.Close"), [keeper] { keeper->close(); });

    const auto projectOpen = host.projectOpen ? host.projectOpen : [] { return CurrentDB.isOpen(); };
    registry.add(QStringLiteral("File_Import_Html"), [host] { ImportSingleFile(host, false); }, projectOpen);
    registry.add(QStringLiteral("File_Import_Word"), [host] { ImportSingleFile(host, true); }, projectOpen);
    registry.add({QStringLiteral("Data_ImportFiles"), QStringLiteral("mnuTreeView_ImportFiles")},
                 [host] { ImportFiles(host); }, projectOpen);
}

} // namespace vnk
