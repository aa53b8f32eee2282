/*
 * Saves the page a browser shows, either as a MIME HTML archive that the browser writes or as an
 * HTML file with a "<name>_files" folder of its pictures beside it. saveShownPage asks for the
 * file and picks the format by its suffix. savePageWithPictures runs a script in the page that
 * copies the document and swaps each picture and link address for a numbered mark. It then finds
 * the file behind each address with localPictureFile, copies the pictures into the folder, and
 * puts the new addresses in place of the marks. asUtf8Page gives the written text one UTF-8
 * charset declaration, matching the UTF-8 bytes written.
 */
#include "common/SavePage.h"

#include "platform/FileDialogs.h"
#include "platform/FileOps.h"
#include "platform/Forms.h"
#include "platform/browser/DocScheme.h"
#include "platform/browser/WebBrowser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace vnk {

// Every existing charset declaration is removed first, so the page cannot name two encodings. The
// new one goes right after the opening head tag, or before everything when there is none, and a
// doctype heads the result.
QString asUtf8Page(const QString& outerHtml)
{
    static const QRegularExpression charsetMeta(
        QStringLiteral("<meta\\b[^>]*(charset\\s*=|http-equiv\\s*=\\s*[\"']?content-type)[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    QString page = outerHtml;
    page.remove(charsetMeta);
    static const QRegularExpression head(QStringLiteral("<head\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(page);
    const QString meta = QStringLiteral("<meta charset=\"utf-8\">");
    if (m.hasMatch())
        page.insert(m.capturedEnd(), meta);
    else
        page.prepend(meta);
    return QStringLiteral("<!DOCTYPE html>\r\n") + page + QStringLiteral("\r\n");
}

QString localPictureFile(const QUrl& url, const QStringList& folders)
{
    // An address of the document scheme is looked up in the written document it names and resolved
    // against that document's folder; an unknown document gives "".
    if (url.scheme() == QLatin1String(kDocScheme)) {
        const WrittenDocument* doc = DocumentStore::instance().find(DocumentStore::idFromUrl(url));
        return doc ? DocSchemeHandler::resolveFile(doc->baseFolder, url.path(QUrl::FullyDecoded)) : QString();
    }
    // Only local files and relative addresses can name a file in the folders; any other scheme
    // gives "".
    if (!url.isLocalFile() && !url.isRelative())
        return {};
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    // Folders are tried in order and the first that resolves wins, so the page's own folder, which
    // the caller puts first, takes precedence. A local file address is first made relative to each
    // folder.
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString file =
            DocSchemeHandler::resolveFile(folder, url.isLocalFile() ? QDir(folder).relativeFilePath(path) : path);
        if (!file.isEmpty())
            return file;
    }
    return {};
}

namespace {

// The page's root element copied with each picture address replaced by a
// mark of this save, and the addresses as the page resolves them.
const char* const kMarkPictures = R"JS((function(mark){
  var root = document.documentElement.cloneNode(true);
  var pictures = [];
  function take(el, attr, link) {
    var value = el.getAttribute(attr);
    if (value === null || value.trim() === '' || value.trim().charAt(0) === '#') return;
    var url;
    try { url = new URL(value.trim(), document.baseURI).href; } catch (e) { return; }
    el.setAttribute(attr, mark + pictures.length);
    pictures.push({url: url, value: value, link: link});
  }
  root.querySelectorAll('img[src], input[type=image][src]').forEach(function(e) { take(e, 'src', false); });
  root.querySelectorAll('[background]').forEach(function(e) { take(e, 'background', false); });
  root.querySelectorAll('a[href]').forEach(function(e) { take(e, 'href', true); });
  return JSON.stringify({html: root.outerHTML, pictures: pictures});
}))JS";

// Escapes just what a value inside double quotes needs; every replaced mark sits inside double
// quotes.
QString attributeText(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return out;
}

bool isPicture(const QString& file)
{
    // Only files that QMimeDatabase takes for an image/ type are copied; any other address keeps
    // its original value.
    static const QMimeDatabase mimes;
    return mimes.mimeTypeForFile(file).name().startsWith(QLatin1String("image/"));
}

} // namespace

bool savePageWithPictures(WebBrowser* view, const QString& path, const QStringList& folders, QString* error)
{
    // A random 64-bit hex number makes the mark, so that page text holding the same characters by
    // chance is unlikely.
    const QString mark = QStringLiteral("vnk-picture-%1-").arg(QRandomGenerator::global()->generate64(), 0, 16);
    bool ok = false;
    const QString json = view->evaluate(QString::fromUtf8(kMarkPictures) + QLatin1Char('(') + WebBrowser::jsLiteral(mark)
                                            + QLatin1Char(')'),
                                        &ok)
                             .toString();
    const QJsonObject found = QJsonDocument::fromJson(json.toUtf8()).object();
    // A failed or stopped evaluation, or a reply that is not the expected JSON object, ends the
    // save before anything is written.
    if (!ok || !found.contains(QStringLiteral("html"))) {
        *error = QStringLiteral("无法读取当前页面，请稍后再试。");
        return false;
    }

    // The page's own folders: a written document's, or the folder of a shown file.
    QStringList searched = folders;
    if (const WrittenDocument* doc = DocumentStore::instance().find(view->currentDocumentId()))
        searched.prepend(doc->baseFolder);
    else if (view->url().isLocalFile())
        searched.prepend(QFileInfo(view->url().toLocalFile()).path());

    const QFileInfo target(path);
    // For "D:/x/Note.v1.htm" the folder is "D:/x/Note.v1_files", named by everything before the
    // last dot.
    const QString folderName = target.completeBaseName() + QStringLiteral("_files");
    const QString folder = QDir(target.path()).filePath(folderName);
    QHash<QString, QString> savedAs;   // picture file → its name in the folder
    QSet<QString> taken;
    // What this save made, removed again when it fails: no folder of
    // pictures stands beside a page that was not written.
    const bool folderMade = !QFileInfo::exists(folder);
    // Only files that did not exist before go in here, so a failure never removes a file this save
    // overwrote.
    QStringList made;
    // The folder is removed only when this save made it, and rmdir leaves a folder that still
    // holds files.
    const auto failed = [&] {
        for (const QString& file : made)
            QFile::remove(file);
        if (folderMade)
            QDir().rmdir(folder);
        return false;
    };
    QStringList values;
    for (const QJsonValue& p : found.value(QStringLiteral("pictures")).toArray()) {
        const QJsonObject picture = p.toObject();
        QString value = picture.value(QStringLiteral("value")).toString();
        const QString file = localPictureFile(QUrl(picture.value(QStringLiteral("url")).toString()), searched);
        // A link leads to the picture's copy, or to a local file (an
        // attachment) where it lies: a relative address would be dead beside
        // the saved page.
        if (picture.value(QStringLiteral("link")).toBool()) {
            // The script collects links after every img and background, so by now savedAs holds
            // every picture this save copied, and a link to one of them leads to its copy.
            if (savedAs.contains(file))
                value = QString::fromLatin1(QUrl::toPercentEncoding(folderName) + '/' + QUrl::toPercentEncoding(savedAs.value(file)));
            else if (!file.isEmpty())
                value = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
        } else if (!file.isEmpty() && isPicture(file)) {
            QString name = savedAs.value(file);
            if (name.isEmpty()) {
                const QFileInfo source(file);
                name = source.fileName();
                // Names are compared without case: a second "photo.png" from another folder
                // becomes "photo-2.png", and a third becomes "photo-3.png".
                for (int n = 2; taken.contains(name.toLower()); ++n)
                    name = QStringLiteral("%1-%2.%3").arg(source.completeBaseName()).arg(n).arg(source.suffix());
                QFile in(file);
                const QString copy = QDir(folder).filePath(name);
                const bool isNew = !QFileInfo::exists(copy);
                if (!QDir().mkpath(folder) || !in.open(QIODevice::ReadOnly) || !atomicWrite(copy, in.readAll(), error)) {
                    // atomicWrite may have filled in error; the fallback text naming the copy is
                    // used only when it did not.
                    if (error->isEmpty())
                        *error = QStringLiteral("无法写入文件：") + copy;
                    return failed();
                }
                if (isNew)
                    made << copy;
                taken.insert(name.toLower());
                savedAs.insert(file, name);
            }
            // Both parts are percent-encoded, so a space in "My Note_files" becomes %20 in the
            // address.
            value = QString::fromLatin1(QUrl::toPercentEncoding(folderName) + '/' + QUrl::toPercentEncoding(name));
        }
        values << value;
    }

    QString html = found.value(QStringLiteral("html")).toString();
    // The serialized copy writes each marked attribute in double quotes, so a mark is found as
    // "mark<index>". The index picks the value computed for that picture, and an index out of
    // range gives "".
    const QRegularExpression marked(QStringLiteral("\"") + QRegularExpression::escape(mark) + QStringLiteral("(\\d+)\""));
    QString page;
    qsizetype at = 0;
    for (auto it = marked.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        page += QStringView(html).mid(at, m.capturedStart() - at);
        page += QLatin1Char('"') + attributeText(values.value(m.captured(1).toInt())) + QLatin1Char('"');
        at = m.capturedEnd();
    }
    page += QStringView(html).mid(at);
    // A failed page write also removes the copied pictures and the folder.
    return atomicWrite(path, asUtf8Page(page).toUtf8(), error) || failed();
}

void saveShownPage(WebBrowser* view, QWidget* parent, const QStringList& folders)
{
    // The page asked for is saved, under its own title: a load under way first ends.
    const QPointer<QWidget> owner(parent);
    // The wait runs the event loop, so the parent may be gone when it returns.
    if (!view->waitForLoad() || !owner)
        return;
    QString name = view->title().trimmed();
    // Characters a file name cannot hold, and control characters, become "_": the title "A/B: C"
    // gives "A_B_ C".
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("page");
    // A page lost for good has nothing to save: said before a file is named.
    if (view->isPageLost()) {
        MsgBox(QStringLiteral("无法保存：显示页面的进程再次意外结束，页面无法显示。"), vbOKOnly | vbExclamation, {}, parent);
        return;
    }
    const QString htm = QStringLiteral("网页，全部 (*.htm *.html)");
    const QString mht = QStringLiteral("Web 档案，单一文件 (*.mht *.mhtml)");
    QString filter;
    QString path = ChooseFileToSave(parent, QStringLiteral("另存为"), name + QStringLiteral(".htm"), htm + QStringLiteral(";;") + mht,
                                    &filter);
    if (path.isEmpty())
        return;
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) {
        // With no suffix typed, the chosen filter decides: the archive filter adds ".mht", any
        // other adds ".htm".
        suffix = filter == mht ? QStringLiteral("mht") : QStringLiteral("htm");
        path += QLatin1Char('.') + suffix;
    }
    // Archives are written by the browser itself, and this path returns without emitting
    // saveFinished.
    if (suffix.startsWith(QLatin1String("mht"))) {
        view->saveTo(path, QWebEngineDownloadRequest::MimeHtmlSaveFormat);
        return;
    }
    QString error;
    const bool saved = savePageWithPictures(view, QFileInfo(path).absoluteFilePath(), folders, &error);
    // The user's 取消 of the page's wait needs no word, nor a page lost for
    // good (the browser said it).
    if (!saved && !view->lastCallStopped() && !view->isPageLost())
        MsgBox(error, vbOKOnly | vbExclamation, {}, parent);
    // Emitted on failure too, with the absolute path that was asked for.
    emit view->saveFinished(saved, QFileInfo(path).absoluteFilePath());
}

} // namespace vnk
