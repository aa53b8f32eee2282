/*
 * Turns each project-list command into a dialog-driven flow. It checks the preconditions, asks
 * through the replaceable hooks or message boxes, and calls the matching ProjectStore job. A
 * failed JobResult has its message shown, and signals go out so the main window can refresh. Both
 * ways of opening a project, NewProject and OpenProject, pass jobsAllowOpen and then
 * mayCloseProject. They emit projectOpening before the store call and projectOpened only after it
 * succeeds. Renaming is split in two: StartRename gates the row edit and FinishRename applies the
 * typed text.
 */
#include "core/projects/ProjectCommands.h"

#include "core/projects/ProjectStore.h"
#include "core/projects/frmProperty.h"
#include "core/projects/frmSynchronize.h"
#include "platform/Forms.h"
#include "platform/MainHold.h"
#include "platform/OwnedWindow.h"
#include "platform/FileDialogs.h"
#include "platform/DesktopOpen.h"

#include <QDir>
#include <QInputDialog>
#include <QUrl>

namespace vnk {

// Parented to the main window, so this object goes with it; m_main is a QPointer and reads as null
// if the window is destroyed first.
ProjectCommands::ProjectCommands(QWidget* mainWindow)
    : QObject(mainWindow)
    , m_main(mainWindow)
{
    // InputBox reports success as a bool and leaves the typed text in answer, so answer starts as
    // the default text; a cancelled box yields a null QString, which NewProject handles like an
    // empty name.
    inputBox = [this](const QString& prompt, const QString& title, const QString& text) {
        QString answer = text;
        return InputBox(prompt, title, answer, m_main) ? answer : QString();
    };
    browseForFolder = [this](const QString& prompt) { return ChooseFolder(m_main, prompt); };
    openFolder = [this](const QString& folder) { OpenOnDesktop(folder, m_main); };
    // By default every close is allowed; replace the hook to let the open project refuse.
    mayCloseProject = [] { return true; };
}

bool ProjectCommands::jobsAllowOpen()
{
    // A running job writes into the project it started with: another
    // project is opened once it has ended.
    const MainHold* hold = MainHold::of(m_main);
    // Without a MainHold on the main window, or with no job running, opening goes ahead; otherwise
    // every running job is named in one message.
    if (!hold || !hold->hasJobs())
        return true;
    MsgBox(QStringLiteral("“%1”正在进行，不能打开其他项目。请等它结束或停止它后再试。")
               .arg(hold->jobNames().join(QStringLiteral("”、“"))),
           vbExclamation, {}, m_main);
    return false;
}

bool ProjectCommands::NewProject()
{
    if (!jobsAllowOpen())
        return false;
    // Only a refused name loops back to the input box so it can be corrected; every other outcome
    // returns.
    for (;;) {
        DoEvents();
        const QString name = inputBox(QStringLiteral("请输入项目名称 (max. 50) :"), QStringLiteral("新建项目"),
                                      QStringLiteral("新建项目"))
                                 .trimmed();
        // The text is trimmed first, so a name of blanks only counts as Cancel.
        if (name.isEmpty())
            return false; // Cancel or nothing typed: nothing is created
        const ProjectNameCheck check = checkProjectName(name);
        if (check != ProjectNameCheck::Ok) {
            MsgBox(projectNameMessage(check), vbOKOnly, {}, m_main);
            continue;
        }
        // Asked only after the name passed its check, so a refused name never closes the open
        // project.
        if (!mayCloseProject())
            return false;
        const JobResult created = createProject(name);
        if (!created) {
            MsgBox(created.message, created.icon, {}, m_main);
            return false;
        }
        // Sent before the open, so the new row is listed even when opening it then fails.
        emit projectsChanged();
        emit projectOpening(name);
        const JobResult opened = openProject(name);
        if (!opened) {
            MsgBox(opened.message, opened.icon, {}, m_main);
            return false;
        }
        emit projectOpened(name, true);
        return true;
    }
}

bool ProjectCommands::OpenProject(const QString& name)
{
    // Running jobs are checked before mayCloseProject, so the close question is never asked for an
    // open that would be refused anyway.
    if (name.isEmpty() || !jobsAllowOpen() || !mayCloseProject())
        return false;
    DoEvents();
    // On failure no projectOpened follows, and openProject has already put the previous project
    // back.
    emit projectOpening(name);
    const JobResult result = openProject(name);
    if (!result) {
        MsgBox(result.message, result.icon, {}, m_main);
        return false;
    }
    emit projectOpened(name, false);
    return true;
}

bool ProjectCommands::StartRename(const QString& name)
{
    if (name.isEmpty())
        return false;
    // Only the empty name and the open project are refused here; name rules wait for FinishRename.
    if (isOpenProject(name)) {
        MsgBox(QStringLiteral("无法重命名当前正在操作的项目！"), vbExclamation, {}, m_main);
        return false;
    }
    return true;
}

bool ProjectCommands::FinishRename(const QString& oldName, const QString& typed)
{
    // renameProject makes every check itself; the comparison below trims as it does, so text that
    // only differs by surrounding blanks succeeds without any signal.
    const JobResult result = renameProject(oldName, typed);
    if (!result) {
        MsgBox(result.message, result.icon, {}, m_main);
        return false;
    }
    const QString newName = typed.trimmed();
    if (newName != oldName) {
        emit projectRenamed(oldName, newName);
        emit projectsChanged();
    }
    return true;
}

bool ProjectCommands::DeleteProject(const QString& name)
{
    if (name.isEmpty())
        return false;
    if (isOpenProject(name)) {
        MsgBox(QStringLiteral("无法删除当前正在操作的项目！"), vbExclamation, {}, m_main);
        return false;
    }
    // The row is marked before the question, and every path after the question unmarks it.
    emit rowMarked(name, true);
    if (MsgBox(QStringLiteral(" 真的要删除： ") + name + QStringLiteral(" 吗？ "), vbExclamation | vbYesNo, {}, m_main)
        != vbYes) {
        emit rowMarked(name, false);
        return false;
    }
    const JobResult result = [&] {
        // The Hourglass object lives only while deleteProject runs, so it is gone before any
        // message box.
        Hourglass wait;
        return deleteProject(name);
    }();
    emit rowMarked(name, false);
    // Whatever was deleted stays deleted: the list shows what is left.
    emit projectsChanged();
    if (!result) {
        MsgBox(result.message, result.icon, {}, m_main);
        return false;
    }
    return true;
}

bool ProjectCommands::ImportProject()
{
    // With no project listed the import stops before the folder dialog.
    if (Load_Projects().isEmpty())
        return false;
    const QString chosen = browseForFolder(QStringLiteral("请选择项目所在位置"));
    if (chosen.isEmpty())
        return false;
    const ImportCandidate candidate = inspectImportFolder(chosen);
    if (!candidate.hasDatabase) {
        MsgBox(QStringLiteral("目标位置无项目文件！"), vbExclamation, {}, m_main);
        return false;
    }
    // The overwrite question comes only when the name is taken; importProject then copies into
    // that existing project.
    if (candidate.nameInUse
        && MsgBox(QStringLiteral(" 同名项目已经存在!是否覆盖?\r\n"), vbQuestion | vbYesNo, {}, m_main) != vbYes)
        return false;
    const JobResult result = [&] {
        Hourglass wait;
        DoEvents();
        return importProject(candidate);
    }();
    // Emitted whatever the outcome, since a failed copy can leave files behind; the message is
    // shown on success too, because importProject gives one.
    emit projectsChanged();
    MsgBox(result.message, result.icon, {}, m_main);
    return result.ok;
}

bool ProjectCommands::ExportProject(const QString& name)
{
    // isOpenProject is false for an empty name, so an empty name reaches the second message.
    if (isOpenProject(name)) {
        MsgBox(QStringLiteral("无法导出当前正在操作的项目！"), vbExclamation, {}, m_main);
        return false;
    }
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("请选择要导出的项目。"), vbInformation, {}, m_main);
        return false;
    }
    const QString target = browseForFolder(QStringLiteral("请选择目标位置"));
    if (target.isEmpty())
        return false;
    // exportTargetExists counts a dangling link too; exportProject itself refuses a link as
    // target.
    if (exportTargetExists(name, target)
        && MsgBox(QStringLiteral(" 同名项目已经存在!是否覆盖?\r\n"), vbQuestion | vbYesNo, {}, m_main) != vbYes)
        return false;
    const JobResult result = [&] {
        DoEvents();
        Hourglass wait;
        return exportProject(name, target);
    }();
    if (!result) {
        MsgBox(result.message, result.icon, {}, m_main);
        return false;
    }
    if (MsgBox(QStringLiteral(" 导出作业完成！\r\n\r\n是否打开目标文件夹？"), vbQuestion | vbYesNo, {}, m_main) == vbYes)
        openFolder(target);
    return true;
}

frmProperty* ProjectCommands::ShowProperties(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    // The window is parented to the main window and outlives this call; its rename is forwarded as
    // the same two signals FinishRename sends.
    auto* w = new frmProperty(name, m_main);
    connect(w, &frmProperty::projectRenamed, this, [this](const QString& oldName, const QString& newName) {
        emit projectRenamed(oldName, newName);
        emit projectsChanged();
    });
    connect(w, &frmProperty::openFolderRequested, this, [this](const QString& folder) { openFolder(folder); });
    ShowOverOwner(w, m_main);
    return w;
}

frmSynchronize* ProjectCommands::ShowPreview()
{
    // Each call creates a new preview window; none is reused.
    auto* w = new frmSynchronize(m_main);
    ShowOverOwner(w, m_main);
    return w;
}

} // namespace vnk
