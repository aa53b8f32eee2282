#include "platform/FileDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QTranslator>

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
    const QString chosen = QFileDialog::getOpenFileName(owner, title, LastDialogFolder(), filter);
    remember(chosen, false);
    return chosen;
}

QStringList ChooseFilesToOpen(QWidget* owner, const QString& title, const QString& filter)
{
    speakChinese();
    const QStringList chosen = QFileDialog::getOpenFileNames(owner, title, LastDialogFolder(), filter);
    if (!chosen.isEmpty())
        remember(chosen.first(), false);
    return chosen;
}

QString ChooseFileToSave(QWidget* owner, const QString& title, const QString& suggested, const QString& filter)
{
    speakChinese();
    const QFileInfo info(suggested);
    const QString start = info.isAbsolute() && info.dir().exists() ? suggested : QDir(LastDialogFolder()).filePath(info.fileName());
    const QString chosen = QFileDialog::getSaveFileName(owner, title, start, filter);
    remember(chosen, false);
    return chosen;
}

QString ChooseFolder(QWidget* owner, const QString& prompt)
{
    speakChinese();
    const QString chosen = QFileDialog::getExistingDirectory(owner, prompt, LastDialogFolder(), QFileDialog::ShowDirsOnly);
    remember(chosen, true);
    return chosen;
}

} // namespace vnk
