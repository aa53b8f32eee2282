#include "platform/FileDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHash>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>

namespace vnk {

namespace {

QString& lastFolder()
{
    static QString folder;
    return folder;
}

void remember(const QString& chosen, bool isFolder)
{
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    lastFolder() = isFolder ? info.absoluteFilePath() : info.absolutePath();
}

// Texts of Qt's file dialog that its Chinese translation lacks: the kinds
// of the type column. Sizes, dates and file kinds follow the desktop's locale.
class FileDialogChinese : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const QHash<QString, QString> texts{
            {QStringLiteral("QAbstractFileIconProvider|Folder"), QStringLiteral("文件夹")},
            {QStringLiteral("QAbstractFileIconProvider|Drive"), QStringLiteral("驱动器")},
            {QStringLiteral("QAbstractFileIconProvider|File"), QStringLiteral("文件")},
            {QStringLiteral("QAbstractFileIconProvider|%1 File"), QStringLiteral("%1 文件")},
        };
        return texts.value(QLatin1String(context) + QLatin1Char('|') + QLatin1String(sourceText));
    }
};

// A file's size as the Chinese desktop writes it: "345 字节", "1.5 KB", "12 MB".
QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" 字节");
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    for (; value >= 1024 && unit < 3; ++unit)
        value /= 1024;
    QString number = QString::number(value, 'f', 1);
    if (number.endsWith(QLatin1String(".0")))
        number.chop(2);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

// What the dialog's lists show of each file, in Chinese words: Qt's model
// gives sizes and dates in the desktop's own locale ("1.5 KiB", "12/16/26
// 1:00 PM") whatever the program's language.
class ChineseFileModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        static const QLocale chinese(QLocale::Chinese, QLocale::China);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case 1:
            return files->isDir(source) ? QString() : sizeText(files->size(source));
        case 2:
            // The engine's kinds come in the desktop's language ("plain text
            // document"); the extension is the kind as Windows shows it.
            if (files->isDir(source))
                return QStringLiteral("文件夹");
            if (const QString suffix = files->fileInfo(source).suffix(); !suffix.isEmpty())
                return suffix.toUpper() + QStringLiteral(" 文件");
            return QStringLiteral("文件");
        case 3:
            return chinese.toString(files->lastModified(source), QStringLiteral("yyyy/MM/dd hh:mm"));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

// Runs the program's file dialog: Qt's own, whose list shows Chinese words.
QStringList runDialog(QWidget* owner, const QString& title, const QString& start, const QString& filter,
                      QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, QString* selectedFilter = nullptr)
{
    QFileDialog dialog(owner, title, start, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setProxyModel(new ChineseFileModel(&dialog));
    // The columns were sized for the desktop's shorter texts: the date
    // column takes a whole date and time.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics metrics(details->font());
        const int dateWidth = metrics.horizontalAdvance(QStringLiteral("0000/00/00 00:00")) + 4 * metrics.averageCharWidth();
        if (details->header()->count() > 3 && details->header()->sectionSize(3) < dateWidth)
            details->header()->resizeSection(3, dateWidth);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles();
}

void speakChinese()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    // Asked before Qt's own translation; it answers these texts only.
    QCoreApplication::installTranslator(new FileDialogChinese);
}

} // namespace

QString AllFilesFilter()
{
    return QStringLiteral("所有文件 (*)");
}

QString LastDialogFolder()
{
    if (lastFolder().isEmpty() || !QFileInfo(lastFolder()).isDir())
        return QDir::homePath();
    return lastFolder();
}

QString ChooseFileToOpen(QWidget* owner, const QString& title, const QString& filter)
{
    speakChinese();
    const QString chosen = runDialog(owner, title, LastDialogFolder(), filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen).value(0);
    remember(chosen, false);
    return chosen;
}

QStringList ChooseFilesToOpen(QWidget* owner, const QString& title, const QString& filter)
{
    speakChinese();
    const QStringList chosen = runDialog(owner, title, LastDialogFolder(), filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
    if (!chosen.isEmpty())
        remember(chosen.first(), false);
    return chosen;
}

QString ChooseFileToSave(QWidget* owner, const QString& title, const QString& suggested, const QString& filter,
                         QString* selectedFilter)
{
    speakChinese();
    const QFileInfo info(suggested);
    const QString start = info.isAbsolute() && info.dir().exists() ? suggested : QDir(LastDialogFolder()).filePath(info.fileName());
    const QString chosen = runDialog(owner, title, start, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, selectedFilter).value(0);
    remember(chosen, false);
    return chosen;
}

QString ChooseFolder(QWidget* owner, const QString& prompt)
{
    speakChinese();
    const QString chosen = runDialog(owner, prompt, LastDialogFolder(), QString(), QFileDialog::Directory, QFileDialog::AcceptOpen).value(0);
    remember(chosen, true);
    return chosen;
}

} // namespace vnk
