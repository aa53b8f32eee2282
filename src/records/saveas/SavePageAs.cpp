#include "records/saveas/SavePageAs.h"

#include "common/SavePage.h"
#include "core/AppPaths.h"
#include "platform/FileOps.h"
#include "platform/DesktopOpen.h"
#include "platform/FileDialogs.h"
#include "platform/Forms.h"
#include "platform/RegularFile.h"
#include "platform/WaitBeside.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"
#include "platform/convert/DocumentConverter.h"
#include "records/attachments/AttachmentStore.h"
#include "records/html/HtmlScan.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QUrl>

namespace vnk {

namespace {

// The attributes whose address the converter follows.
const QStringList kLinkAttributes{QStringLiteral("src"), QStringLiteral("href"), QStringLiteral("background"),
                                  QStringLiteral("lowsrc"), QStringLiteral("dynsrc"), QStringLiteral("data")};

// The local file an address of the page names, as the converter reads it
// (the page's file lies in a folder of its own: only absolute paths lead out).
QString localPathOf(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme().isEmpty() && url.host().isEmpty() && url.path().startsWith(QLatin1Char('/')))
        return url.path(QUrl::FullyDecoded);
    return {};
}

} // namespace

SavePageAs::SavePageAs(WebBrowser* view, QWidget* owner, QObject* parent)
    : QObject(parent), m_view(view), m_owner(owner)
{
    chooseWordFile = [this](const QString& suggested) {
        return ChooseFileToSave(m_owner, QStringLiteral("另存为 WORD 文档"), suggested, QStringLiteral("WORD 文档 (*.doc)"));
    };
}

QString SavePageAs::SaveAsPath()
{
    return QDir(EditorFolder()).filePath(QStringLiteral("SaveAS.htm"));
}

bool SavePageAs::WriteSaveAsCopy(QString* html)
{
    // The record the list names: a load under way first ends.
    if (!m_view->waitForLoad())
        return false;
    bool ok = false;
    const QString outer = m_view->evaluate(QStringLiteral("document.documentElement.outerHTML"), &ok).toString();
    if (!ok || outer.isEmpty()) {
        // The user's 取消 of the wait stops the save without a word; a page
        // lost for good is told by the browser.
        if (!ok && (m_view->lastCallStopped() || m_view->isPageLost()))
            return false;
        MsgBox(QStringLiteral("无法读取当前页面，请稍后再试。"), vbOKOnly | vbExclamation, {}, m_owner);
        return false;
    }
    // The page's files are found where the shown page found them.
    m_baseFolder.clear();
    if (const WrittenDocument* doc = DocumentStore::instance().find(m_view->currentDocumentId()))
        m_baseFolder = doc->baseFolder;
    else if (m_view->url().isLocalFile())
        m_baseFolder = QFileInfo(m_view->url().toLocalFile()).path();
    const QString page = asUtf8Page(outer);
    QDir().mkpath(EditorFolder());
    QString error;
    if (!atomicWrite(SaveAsPath(), page.toUtf8(), &error)) {
        MsgBox(QStringLiteral("无法写入文件：") + SaveAsPath() + QStringLiteral("\r\n") + error, vbOKOnly | vbExclamation, {}, m_owner);
        return false;
    }
    // The copy is shown as stored record HTML: its scripts never run.
    m_view->writeDocument(page, DocumentOptions::recordPage(m_baseFolder));
    if (html)
        *html = page;
    return true;
}

void SavePageAs::File_Saveas_Htm_Click()
{
    if (!WriteSaveAsCopy())
        return;
    // The copy's pictures lie where the shown page found them, or among the attachments.
    const QStringList folders{m_baseFolder, AttachmentStore::currentFolder()};
    m_view->whenComplete([view = m_view, owner = m_owner, folders] { saveShownPage(view, owner, folders); });
}

QString SavePageAs::pageForConverter(const QString& html) const
{
    // The converter runs elsewhere and keeps linked pictures as links: each
    // picture of the page's own folders goes into the document itself.
    const QStringList folders{m_baseFolder, AttachmentStore::currentFolder()};
    static const QMimeDatabase mimes;
    QList<TextEdit> edits;
    for (const HtmlTag& tag : scanTags(html)) {
        if (tag.closing)
            continue;
        // The converter reads whatever a file address names: a named pipe or
        // a device would hold it until its time-out. Such an address goes.
        for (const HtmlAttribute& a : tag.attributes) {
            if (a.valueStart < 0 || !kLinkAttributes.contains(a.name))
                continue;
            const QString path = localPathOf(QUrl(decodeEntities(a.value).trimmed()));
            if (!path.isEmpty() && !readsWithoutWaiting(path))
                edits.append({a.valueStart, a.valueEnd, QString()});
        }
        const HtmlAttribute* src = tag.name != QLatin1String("img") ? nullptr : tag.attribute(QStringLiteral("src"));
        if (!src || src->valueStart < 0)
            continue;
        const QString file = localPictureFile(QUrl(decodeEntities(src->value).trimmed()), folders);
        QFile f(file);
        if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
            continue;
        const QString type = mimes.mimeTypeForFile(file).name();
        edits.append({src->valueStart, src->valueEnd,
                      QStringLiteral("data:%1;base64,%2").arg(type, QString::fromLatin1(f.readAll().toBase64()))});
    }
    return applyEdits(html, edits);
}

void SavePageAs::File_Saveas_Doc_Click(const QString& title)
{
    QString html;
    if (!WriteSaveAsCopy(&html))
        return;
    QString name = title.trimmed();
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("SaveAS");
    const QString target = chooseWordFile ? chooseWordFile(name + QStringLiteral(".doc")) : QString();
    if (target.isEmpty())
        return;
    DocumentConverter::Result result;
    {
        BusyWindow busy(m_owner ? m_owner->window() : nullptr);
        // A folder of this call alone, gone when the page is saved.
        const auto work = MakeJobFolder(QStringLiteral("saveas"));
        QTemporaryFile input(QDir(work->path()).filePath(QStringLiteral("SaveAS-XXXXXX.htm")));
        const QByteArray bytes = pageForConverter(html).toUtf8();
        if (!input.open() || input.write(bytes) != bytes.size() || !input.flush()) {
            MsgBox(QStringLiteral("无法写入文件：") + input.fileName(), vbOKOnly | vbExclamation, {}, m_owner);
            return;
        }
        input.close();
        result = DocumentConverter::convert(input.fileName(), QStringLiteral("doc:MS Word 97"), QStringLiteral("doc"),
                                            DocumentConverter::defaultTimeoutMs(), {}, target);
    }
    if (!result.ok) {
        // A page too large to convert in time can still be kept whole.
        const QString other = result.timedOut ? QStringLiteral("\n也可以用“另存为 HTML 网页”保存这一页，它不经过转换，很快就能完成。")
                                              : QString();
        MsgBox(result.error + other, vbOKOnly | vbExclamation, {}, m_owner);
        return;
    }
    QString error;
    if (!copyFileInPlace(result.outputFile, target, &error)) {
        MsgBox(QStringLiteral("无法写入文件：") + target + QStringLiteral("\r\n") + error, vbOKOnly | vbExclamation, {}, m_owner);
        return;
    }
    emit wordDocumentSaved(target);
    // The new document is shown as the word processor would show it; should
    // nothing open it, that is said as the save's outcome, at once.
    const QPointer<QWidget> owner(m_owner);
    const auto tell = [target, owner](const QString& notOpened) {
        MsgBox(QStringLiteral("WORD 文档已保存在：") + QDir::toNativeSeparators(target) + QStringLiteral("\r\n\r\n无法打开它：")
                   + notOpened,
               vbOKOnly | vbInformation, {}, waitBoxOwner(owner));
    };
    if (const QString notOpened = OpenOnDesktopOrWhy(target, m_owner, tell); !notOpened.isEmpty())
        tell(notOpened);
}

} // namespace vnk
