/*
 * Builds the main window's menu bar of seven top-level menus in order, with their submenus and
 * items, and stores each menu and action in the MainMenus pointers. Every menu and action gets an
 * object name equal to its field name; the bookmark pair is named View_Bookmark0 and
 * View_Bookmark1. Actions are parented to the owner object given to build, while the menus belong
 * to the bar or to their parent menu. allItems hands the actions back in the same order build
 * creates them.
 */
#include "app/mainwindow/MainMenus.h"

namespace vnk {

// Creates one action with owner as its parent, not the menu, names it and appends it to menu. An
// empty shortcut, the default, leaves the action without one.
static QAction* item(QMenu* menu, const char* name, const QString& caption, QObject* owner,
                     const QKeySequence& shortcut = {})
{
    auto* a = new QAction(caption, owner);
    // The object name is the string other code can look an action up by. ProjectListPane registers
    // handlers under keys equal to some of these names, such as mnuLvProjects_AddNew, so a rename
    // has to be made on both sides.
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    menu->addAction(a);
    return a;
}

// Appends a titled menu to the bar, which takes ownership of it. The '&' in a caption marks the
// Alt mnemonic, so "(&F)" lets Alt+F open this menu.
static QMenu* menu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

void MainMenus::build(QMenuBar* bar, QObject* o)
{
    // Menus appear on the bar in the order these calls run, and each separator falls exactly where
    // it is added between item calls.
    File = menu(bar, "File", QStringLiteral("文件(&F)"));
    mnuFile_NewProject = item(File, "mnuFile_NewProject", QStringLiteral("新建项目"), o);
    mnuFile_OpenProject = item(File, "mnuFile_OpenProject", QStringLiteral("打开项目"), o);
    File->addSeparator();
    File_Print_Setup = item(File, "File_Print_Setup", QStringLiteral("页面设置(&U)..."), o);
    // Ctrl+P here and Ctrl+N and Ctrl+S under Edit are the only shortcuts build assigns.
    File_Print = item(File, "File_Print", QStringLiteral("打印(&P)"), o, QKeySequence(Qt::CTRL | Qt::Key_P));
    File_Print_Preview = item(File, "File_Print_Preview", QStringLiteral("打印预览(&V)..."), o);
    File->addSeparator();
    File_Saveas_Htm = item(File, "File_Saveas_Htm", QStringLiteral("另存为 HTML 网页..."), o);
    File_Saveas_Doc = item(File, "File_Saveas_Doc", QStringLiteral("另存为 WORD 文档..."), o);
    File->addSeparator();
    File_Exit = item(File, "File_Exit", QStringLiteral("退出"), o);

    Edit = menu(bar, "Edit", QStringLiteral("编辑(&E)"));
    Edit_CreateNew = item(Edit, "Edit_CreateNew", QStringLiteral("新建文章(&N)"), o, QKeySequence(Qt::CTRL | Qt::Key_N));
    Edit_Save = item(Edit, "Edit_Save", QStringLiteral("保存文章(&S)"), o, QKeySequence(Qt::CTRL | Qt::Key_S));
    Edit_Modify = item(Edit, "Edit_Modify", QStringLiteral("编辑文章"), o);
    Edit_Delete = item(Edit, "Edit_Delete", QStringLiteral("删除文章"), o);

    View = menu(bar, "View", QStringLiteral("视图(&V)"));
    mnuFloatWindowSwitcher = item(View, "mnuFloatWindowSwitcher", QStringLiteral("显示/隐藏浮窗"), o);
    // The three switchers are checkable: a handler reading isChecked before any click sees
    // unchecked for the float window and checked for the left frame and the attachments.
    mnuFloatWindowSwitcher->setCheckable(true);
    mnuLeftFrameSwitcher = item(View, "mnuLeftFrameSwitcher", QStringLiteral("显示/隐藏左栏"), o);
    mnuLeftFrameSwitcher->setCheckable(true);
    mnuLeftFrameSwitcher->setChecked(true);
    mnuAttachPaneSwitcher = item(View, "mnuAttachPaneSwitcher", QStringLiteral("显示/隐藏附件"), o);
    mnuAttachPaneSwitcher->setCheckable(true);
    mnuAttachPaneSwitcher->setChecked(true);
    View->addSeparator();
    View_Edit = item(View, "View_Edit", QStringLiteral("编辑视图"), o);
    View_Web = item(View, "View_Web", QStringLiteral("网页视图"), o);
    View_PieChart = item(View, "View_PieChart", QStringLiteral("知识结构图"), o);
    View_ShowTags = item(View, "View_ShowTags", QStringLiteral("显示标签"), o);
    // The bookmark choices sit in a submenu that QMenu::addMenu creates and the View menu owns.
    // Its object name is set here by hand because the menu helper only works on a bar.
    View_ShowBookmark = View->addMenu(QStringLiteral("显示书签"));
    View_ShowBookmark->setObjectName(QStringLiteral("View_ShowBookmark"));
    View_Bookmark[0] = item(View_ShowBookmark, "View_Bookmark0", QStringLiteral("本类书签"), o);
    View_Bookmark[1] = item(View_ShowBookmark, "View_Bookmark1", QStringLiteral("所有书签"), o);

    DataManagement = menu(bar, "DataManagement", QStringLiteral("导入导出(&D)"));
    File_Import_Html = item(DataManagement, "File_Import_Html", QStringLiteral("导入单个 HTML 网页..."), o);
    File_Import_Word = item(DataManagement, "File_Import_Word", QStringLiteral("导入单个 WORD 文档..."), o);
    Data_ImportFiles = item(DataManagement, "Data_ImportFiles", QStringLiteral("批量导入文件..."), o);
    DataManagement->addSeparator();
    Data_ImportData = item(DataManagement, "Data_ImportData", QStringLiteral("导入数据..."), o);
    Data_ExportData = item(DataManagement, "Data_ExportData", QStringLiteral("导出数据..."), o);
    DataManagement->addSeparator();
    Data_ExportCHM = item(DataManagement, "Data_ExportCHM", QStringLiteral("导出电子书..."), o);
    System_Publish_Web = item(DataManagement, "System_Publish_Web", QStringLiteral("网络版发布..."), o);
    System_Publish_Disk = item(DataManagement, "System_Publish_Disk", QStringLiteral("光盘版发布..."), o);

    // ProjectListPane also pops this same menu up as the project list's context menu and enables
    // or disables some of its items there. Those states show on the menu bar too.
    mnuLvProjects = menu(bar, "mnuLvProjects", QStringLiteral("项目管理(&P)"));
    mnuLvProjects_AddNew = item(mnuLvProjects, "mnuLvProjects_AddNew", QStringLiteral("新建项目..."), o);
    mnuLvProjects_Rename = item(mnuLvProjects, "mnuLvProjects_Rename", QStringLiteral("项目重命名"), o);
    mnuLvProjects_Export = item(mnuLvProjects, "mnuLvProjects_Export", QStringLiteral("导出项目..."), o);
    mnuLvProjects_Synchronize = item(mnuLvProjects, "mnuLvProjects_Synchronize", QStringLiteral("项目同步..."), o);
    mnuLvProjects_Delete = item(mnuLvProjects, "mnuLvProjects_Delete", QStringLiteral("删除项目"), o);
    mnuLvProjects->addSeparator();
    System_DbManage = item(mnuLvProjects, "System_DbManage", QStringLiteral("数据库管理..."), o);
    System_TemplateManage = item(mnuLvProjects, "System_TemplateManage", QStringLiteral("模板管理..."), o);
    mnuLvProjects->addSeparator();
    mnuLvProjects_Property = item(mnuLvProjects, "mnuLvProjects_Property", QStringLiteral("项目属性..."), o);

    Tool = menu(bar, "Tool", QStringLiteral("工具(&T)"));
    Tool_Camera = item(Tool, "Tool_Camera", QStringLiteral("截图"), o);
    Tool_Mspaint = item(Tool, "Tool_Mspaint", QStringLiteral("画图"), o);
    Tool_Calc = item(Tool, "Tool_Calc", QStringLiteral("计算器"), o);
    Tool_Notepad = item(Tool, "Tool_Notepad", QStringLiteral("记事本"), o);
    Tool->addSeparator();
    // Same submenu pattern as the bookmarks: created by the Tool menu and named by hand.
    Tool_JFConverter = Tool->addMenu(QStringLiteral("中文简繁转换"));
    Tool_JFConverter->setObjectName(QStringLiteral("Tool_JFConverter"));
    Tool_F2J = item(Tool_JFConverter, "Tool_F2J", QStringLiteral("繁体中文转简体中文"), o);
    Tool_J2F = item(Tool_JFConverter, "Tool_J2F", QStringLiteral("简体中文转繁体中文"), o);
    Tool->addSeparator();
    mnuSysConfig = item(Tool, "mnuSysConfig", QStringLiteral("选项(&O)"), o);
    Tool_WordCount = item(Tool, "Tool_WordCount", QStringLiteral("字数统计"), o);
    // The word count item is built, named and returned by allItems, but hidden from the menu.
    Tool_WordCount->setVisible(false);

    Help = menu(bar, "Help", QStringLiteral("帮助(&H)"));
    Help_Home = item(Help, "Help_Home", QStringLiteral("首页(&H)..."), o);
    Help_Manual = item(Help, "Help_Manual", QStringLiteral("使用说明(&G)..."), o);
    Help_About = item(Help, "Help_About", QStringLiteral("关于(&A) ..."), o);
}

// Lists only QAction fields, no QMenu, in build order. Called before build, every entry is null.
QList<QAction*> MainMenus::allItems() const
{
    return {mnuFile_NewProject, mnuFile_OpenProject, File_Print_Setup, File_Print, File_Print_Preview, File_Saveas_Htm,
            File_Saveas_Doc, File_Exit, Edit_CreateNew, Edit_Save, Edit_Modify, Edit_Delete, mnuFloatWindowSwitcher,
            mnuLeftFrameSwitcher, mnuAttachPaneSwitcher, View_Edit, View_Web, View_PieChart, View_ShowTags,
            View_Bookmark[0], View_Bookmark[1], File_Import_Html, File_Import_Word, Data_ImportFiles, Data_ImportData,
            Data_ExportData, Data_ExportCHM, System_Publish_Web, System_Publish_Disk, mnuLvProjects_AddNew,
            mnuLvProjects_Rename, mnuLvProjects_Export, mnuLvProjects_Synchronize, mnuLvProjects_Delete,
            System_DbManage, System_TemplateManage, mnuLvProjects_Property, Tool_Camera, Tool_Mspaint, Tool_Calc,
            Tool_Notepad, Tool_F2J, Tool_J2F, mnuSysConfig, Tool_WordCount, Help_Home, Help_Manual, Help_About};
}

} // namespace vnk
