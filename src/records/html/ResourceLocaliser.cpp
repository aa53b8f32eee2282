#include "records/html/ResourceLocaliser.h"

#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/progress/frmProgressBar.h"
#include "core/tray/Tray.h"
#include "platform/FileOps.h"
#include "platform/RegularFile.h"
#include "platform/WaitBeside.h"
#include "platform/browser/DocScheme.h"
#include "records/html/HtmlScan.h"
#include "records/html/HttpFetch.h"
#include "records/html/TagFilter.h"
#include "records/keys/RecordKeys.h"
#include "records/keys/StoredNames.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <functional>

namespace vnk {

namespace {

// Pictures of one page fetched at the same time: a page with a few dead
// sources costs one time-out, not one each.
constexpr int kPicturesAtOnce = 6;

QString attachmentFolder()
{
    if (SysSettings.LastProject.isEmpty())
        return {};
    const QString folder = ProjectAttachmentFolder(SysSettings.LastProject);
    QDir().mkpath(folder);
    return folder;
}

bool isCheckedExtension(const QString& ext)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    return plain.match(ext).hasMatch();
}

// Writes a new file; a name that is already taken is never replaced.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        f.close();
        f.remove();
        return false;
    }
    return true;
}

// The real file a path names when it lies inside `folder` (letter case
// aside), links resolved; "" otherwise.
QString fileInside(const QString& path, const QString& folder)
{
    return DocSchemeHandler::resolveFile(folder, QDir(folder).relativeFilePath(path));
}

// A local path from a file address or a path; "" for anything else.
QString localPathOf(const QString& source)
{
    if (source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(source).toLocalFile();
    if (source.startsWith(QLatin1Char('/')))
        return source;
    return {};
}

// Inside `folder`, by the path as written or by the real one.
bool isWithin(const QString& path, const QString& folder)
{
    if (isInsideFolder(path, folder))
        return true;
    const QString realPath = QFileInfo(path).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    return !realPath.isEmpty() && !realFolder.isEmpty() && isInsideFolder(realPath, realFolder);
}

// A picture file named by a page: only a regular file no larger than a
// fetched picture may be, whose first bytes say it is a picture. Anything
// else (a document, a device, a folder) gives nothing and is never copied.
QByteArray readLocalPicture(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > fetchLimits().maxBytes)
        return {};
    QByteArray bytes;
    if (!readRegularFile(path, bytes) || bytes.size() > fetchLimits().maxBytes || pictureExtensionOf(bytes).isEmpty())
        return {};
    return bytes;
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Relative to the page's own folder: no scheme, no drive, no root.
bool isRelativeReference(const QString& ref)
{
    if (ref.isEmpty() || ref.startsWith(QLatin1Char('/')) || ref.startsWith(QLatin1Char('\\')))
        return false;
    const qsizetype colon = ref.indexOf(QLatin1Char(':'));
    const qsizetype slash = ref.indexOf(QLatin1Char('/'));
    return colon < 0 || (slash >= 0 && slash < colon);
}

// Rewrites every attribute value (of the attributes `names`, or all when
// empty) that `replacement` maps, compared whole.
QString rewriteValues(const QString& html, const QHash<QString, QString>& replacement, const QStringList& names,
                      Qt::CaseSensitivity cs)
{
    QHash<QString, QString> keyed;
    for (auto it = replacement.constBegin(); it != replacement.constEnd(); ++it)
        keyed.insert(cs == Qt::CaseSensitive ? it.key() : it.key().toLower(), it.value());
    QList<TextEdit> edits;
    for (const HtmlTag& tag : scanTags(html)) {
        for (const HtmlAttribute& a : tag.attributes) {
            if (a.valueStart < 0 || (!names.isEmpty() && !names.contains(a.name)))
                continue;
            const auto it = keyed.constFind(cs == Qt::CaseSensitive ? a.value : a.value.toLower());
            if (it == keyed.constEnd())
                continue;
            const QString escaped = it->toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
            // An unquoted value gets quotes, in case the new one holds a blank.
            if (a.quote.isNull())
                edits.append({a.valueStart, a.valueEnd, QLatin1Char('"') + escaped + QLatin1Char('"')});
            else
                edits.append({a.valueStart, a.valueEnd, escaped});
        }
    }
    return edits.isEmpty() ? html : applyEdits(html, edits);
}

bool onWindowThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

// Runs `work` on the window's thread, later.
void postToWindow(std::function<void()> work)
{
    if (qApp)
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
}

// The progress bar of the copies of an imported page's files. A job on
// another thread has the bar shown and drawn from the window's thread.
class Progress {
public:
    Progress() : m_onWindow(onWindowThread())
    {
        if (m_onWindow) {
            m_window = frmProgressBar::instance();
            m_window->show();
        } else {
            postToWindow([] { frmProgressBar::instance()->show(); });
        }
    }
    ~Progress()
    {
        if (m_window)
            m_window->hide();
        else if (!m_onWindow)
            postToWindow([] { frmProgressBar::instance()->hide(); });
    }
    void update(double percent)
    {
        if (m_window)
            frmProgressBar::UpdateProgress(m_window->Picture1, percent);
        else if (!m_onWindow)
            postToWindow([percent] { frmProgressBar::UpdateProgress(frmProgressBar::instance()->Picture1, percent); });
    }

private:
    bool m_onWindow = false;
    QPointer<frmProgressBar> m_window;
};

QByteArray refererOf(const QUrl& url)
{
    if (url.path().isEmpty())
        return {};
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
               .toString(QUrl::FullyEncoded).toUtf8()
        + '/';
}

} // namespace

QString LocaliseReport::balloonText() const
{
    return QStringLiteral("Total %1 file/s , %2 saved, %3 failed.").arg(total).arg(saved).arg(total - saved);
}

void RemoveStoredPictures(const QStringList& names)
{
    const QString folder = attachmentFolder();
    if (folder.isEmpty())
        return;
    for (const QString& name : names)
        if (isPlainName(name))
            QFile::remove(QDir(folder).filePath(name));
}

QString AddressWithoutPassword(const QString& text)
{
    static const QRegularExpression withPassword(QStringLiteral("^(\\s*[A-Za-z][A-Za-z0-9+.-]*://[^/?#@:\\s]*):[^/?#@\\s]*@"));
    QString out = text;
    const QRegularExpressionMatch m = withPassword.match(out);
    if (m.hasMatch())
        out.replace(0, m.capturedLength(), m.captured(1) + QLatin1Char('@'));
    return out;
}

QString PendingPicturesFolder()
{
    // One running copy per data folder: the folder is this copy's alone.
    return RunningCopyFolder(QStringLiteral("pictures"));
}

QString StoredExtension(const QUrl& url, const QString& contentType, const QByteArray& content)
{
    if (const QString byContent = pictureExtensionOf(content); !byContent.isEmpty())
        return byContent;
    const QString path = url.path(QUrl::FullyDecoded);
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && isCheckedExtension(segment.mid(dot + 1)))
        return segment.mid(dot + 1);
    static const QHash<QString, QString> byType = {
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")}, {QStringLiteral("image/pjpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/png"), QStringLiteral("png")},  {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/bmp"), QStringLiteral("bmp")},  {QStringLiteral("image/x-ms-bmp"), QStringLiteral("bmp")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")}, {QStringLiteral("image/x-icon"), QStringLiteral("ico")},
        {QStringLiteral("image/vnd.microsoft.icon"), QStringLiteral("ico")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("svg")}, {QStringLiteral("image/tiff"), QStringLiteral("tif")},
    };
    return byType.value(contentType.toLower());
}

bool DownloadToAttachment(const QString& source, const QString& storedName)
{
    const QString folder = attachmentFolder();
    const QUrl url(decodeEntities(source).trimmed());
    if (folder.isEmpty() || !isPlainName(storedName) || !isWebAddress(url))
        return false;
    const FetchResult fetched = FetchUrl(url, refererOf(url));
    return fetched.ok && writeNewFile(QDir(folder).filePath(storedName), fetched.body);
}

bool CopyToAttachment(const QString& storedName, const QString& sourcePath)
{
    const QString folder = attachmentFolder();
    if (folder.isEmpty() || !isPlainName(storedName))
        return false;
    QString path = sourcePath;
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    path.replace(QLatin1String("%20"), QLatin1String(" "));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFileInfo(path).isFile())
        return false;
    // QFile::copy never replaces an existing file.
    return QFile::copy(path, QDir(folder).filePath(storedName));
}

namespace {
// Whether `html` has a tag that starts "<img", in any letter case. Every
// save looks through its body on the window's thread: tag by tag this is
// a third of a case-blind search of the whole text (1.5 ms against 5 for
// 5 MB).
bool hasImgTag(QStringView html)
{
    for (qsizetype at = html.indexOf(u'<'); at >= 0 && at + 3 < html.size(); at = html.indexOf(u'<', at + 1))
        if (html.sliced(at + 1, 3).compare(u"img", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

QString SaveHtmlImages(const QString& html, LocaliseReport* report, QWidget* owner, const QUrl& base)
{
    LocaliseReport counts;
    const QString folder = attachmentFolder();
    // A body of megabytes without a picture is not scanned tag by tag.
    if (folder.isEmpty() || !hasImgTag(html)) {
        if (report)
            *report = counts;
        return html;
    }
    const QString pending = PendingPicturesFolder();

    struct Source {
        QString raw;   // as it stands in the page
        QUrl web;      // a web address, or
        QString local; // a file on this computer
        bool ours = false; // a picture the program put into its pending folder
        bool relative = false; // named relative to the page's own address
    };
    QList<Source> sources;
    QSet<QString> seen;
    for (const HtmlTag& tag : scanTags(html, QStringLiteral("img"))) {
        if (tag.closing)
            continue;
        const HtmlAttribute* src = tag.attribute(QStringLiteral("src"));
        if (!src || src->valueStart < 0 || src->value.isEmpty() || seen.contains(src->value))
            continue;
        // "&amp;" in the page is "&" in the address.
        const QString decoded = decodeEntities(src->value).trimmed();
        Source s{src->value, {}, {}};
        QUrl url(decoded);
        // Relative to a web page, "/a.png" is on its server, not on this disk.
        if (url.isRelative() && isWebAddress(base)) {
            // The page's user and password stay with the page: a picture
            // named relative to it is fetched without them.
            url = base.adjusted(QUrl::RemoveUserInfo).resolved(url);
            s.relative = true;
        }
        if (isWebAddress(url)) {
            s.web = url;
        } else if (const QString local = localPathOf(decoded); !local.isEmpty()) {
            const QString ours = fileInside(local, pending);
            // A picture the project already stores (the editor shows them by
            // their full address) or one of the program's own stays as it is.
            if (ours.isEmpty() && (isWithin(local, folder) || isWithin(local, ResourcesFolder())))
                continue;
            s.local = ours.isEmpty() ? local : ours;
            s.ours = !ours.isEmpty();
        }
        if (s.web.isEmpty() && s.local.isEmpty())
            continue;
        seen.insert(src->value);
        sources.append(s);
    }
    if (sources.isEmpty()) {
        if (report)
            *report = counts;
        return html;
    }

    QHash<QString, QString> stored;
    const int n = int(sources.size());
    QList<FetchRequest> requests;
    for (const Source& s : sources)
        if (!s.web.isEmpty())
            requests.append({s.web, refererOf(s.web)});
    // The web pictures are fetched a few at a time beside the window: a page
    // with a few dead sources costs one time-out, not one each. 取消 gives up
    // the rest; their references stay as they are.
    const QList<FetchResult> fetched = requests.isEmpty()
        ? QList<FetchResult>()
        : FetchBeside(requests, kPicturesAtOnce, owner, QStringLiteral("正在保存网页中的图片，请稍候……"));
    int nextFetched = 0;
    for (const Source& s : sources) {
        QByteArray bytes;
        QString ext;
        if (!s.web.isEmpty()) {
            const FetchResult& got = fetched[nextFetched++];
            if (got.ok) {
                bytes = got.body;
                ext = StoredExtension(s.web, got.contentType, bytes);
            } else if (s.relative) {
                // Stored away from its page, a relative address points nowhere.
                stored.insert(s.raw, s.web.toString(QUrl::FullyEncoded));
            }
        } else if (s.ours) {
            readRegularFile(s.local, bytes);
            ext = StoredExtension(QUrl::fromLocalFile(s.local), QString(), bytes);
        } else {
            bytes = readLocalPicture(s.local);
            ext = pictureExtensionOf(bytes);
        }
        if (!bytes.isEmpty()) {
            const QString name = GetRndFileName(ext, folder);
            if (writeNewFile(QDir(folder).filePath(name), bytes)) {
                stored.insert(s.raw, name);
                counts.written << name;
                ++counts.saved;
            } else {
                // Not stored (the disk is full): the picture keeps an address
                // that still leads to it, and the user hears which.
                const QString address = s.web.isEmpty() ? s.local : s.web.toString(QUrl::FullyEncoded);
                if (!s.web.isEmpty())
                    stored.insert(s.raw, address);
                counts.notWritten << address;
            }
        }
    }
    counts.total = n;
    TrayBalloon(counts.balloonText());
    if (report)
        *report = counts;
    return rewriteValues(html, stored, {}, Qt::CaseSensitive);
}

QString CopySrcFiles(const QString& html, const QString& baseFolder)
{
    static const QRegularExpression wanted(QStringLiteral("[.](gif|jpg|bmp|png|swf|css)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList values;
    QSet<QString> seen;
    for (const HtmlTag& tag : scanTags(html)) {
        const HtmlAttribute* src = tag.closing ? nullptr : tag.attribute(QStringLiteral("src"));
        if (!src || src->valueStart < 0 || !wanted.match(src->value).hasMatch() || seen.contains(src->value.toLower()))
            continue;
        seen.insert(src->value.toLower());
        values.append(src->value);
    }
    const QString folder = attachmentFolder();
    if (values.isEmpty() || folder.isEmpty())
        return html;

    QString base = QDir::fromNativeSeparators(baseFolder);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QHash<QString, QString> rewritten;
    Progress progress;
    const int n = int(values.size());
    for (int i = 1; i <= n; ++i) {
        progress.update(i * (50 / n));
        const QString& raw = values[i - 1];
        QString ref = decodeEntities(raw).trimmed();
        ref.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Only what the page names inside its own folder; absolute paths and
        // addresses in imported content are left as they are.
        if (!isRelativeReference(ref))
            continue;
        ref = QUrl::fromPercentEncoding(ref.toUtf8());
        if (!isInsideFolder(QDir(base).filePath(ref), base))
            continue;
        const QString source = DocSchemeHandler::resolveFile(base, ref);
        if (source.isEmpty()) {
            rewritten.insert(raw, base + raw);
            continue;
        }
        const QString name = GetRndFileName(ref.mid(ref.lastIndexOf(QLatin1Char('.')) + 1), folder);
        rewritten.insert(raw, CopyToAttachment(name, source) ? name : base + raw);
    }
    return rewriteValues(html, rewritten, {QStringLiteral("src")}, Qt::CaseInsensitive);
}

QString CopyWordHtmlFiles(const QString& html, const QString& extensions, const QString& workFolder)
{
    QString text = html;
    text.replace(QLatin1String("<v:imagedata"), QLatin1String("<IMG style='WIDTH:100%; HEIGHT:100%' "));
    text.replace(QLatin1String("</v:imagedata>"), QLatin1String("</IMG>"));
    text = FilterHtmlTags(text, QStringLiteral("WORDTAG"));
    const QString folder = attachmentFolder();
    if (folder.isEmpty())
        return text;

    const QRegularExpression wanted(QStringLiteral("^SimpleHTML.files[\\\\/]\\S*[.](%1)$").arg(extensions),
                                    QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QString> stored;
    QSet<QString> seen;
    for (const HtmlTag& tag : scanTags(text)) {
        for (const HtmlAttribute& a : tag.attributes) {
            if (a.valueStart < 0 || seen.contains(a.value.toLower()) || !wanted.match(a.value).hasMatch())
                continue;
            seen.insert(a.value.toLower());
            QString ref = decodeEntities(a.value);
            ref.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QString source = fileInside(QDir(workFolder).filePath(ref), workFolder);
            if (source.isEmpty())
                continue;
            const QString name = GetRndFileName(ref.mid(ref.lastIndexOf(QLatin1Char('.')) + 1), folder);
            if (CopyToAttachment(name, source))
                stored.insert(a.value, name);
        }
    }
    return rewriteValues(text, stored, {}, Qt::CaseInsensitive);
}

} // namespace vnk
