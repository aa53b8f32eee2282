/*
 * Turns captured and imported content into tblMain rows and maps between tree node keys and
 * category codes. DownloadPageHtml fetches and decodes one page; CapturedContent builds the
 * content a save keeps from the save mode, stores its pictures, removes frames, scripts and
 * objects and keeps the page's styles to itself. WriteCapturedRecord and StoreCapturedRecord both
 * fill blank keywords from the title, then go through writeCapturedRow, which appends to an
 * existing record or falls back to AddRecordRow. Long text work runs through workedBeside or
 * runRecordWrite, so the window keeps painting meanwhile.
 */
#include "capture/CaptureSave.h"

#include "capture/HtmlFile.h"
#include "catalog/RecordWrite.h"
#include "catalog/keywords/KeywordExtractor.h"
#include "core/util/StrConvert.h"
#include "platform/Database.h"
#include "platform/DateText.h"
#include "platform/WaitBeside.h"
#include "records/html/HttpFetch.h"
#include "records/html/LinkAddresses.h"
#include "records/html/ResourceLocaliser.h"
#include "records/html/StyleScope.h"
#include "records/html/TagFilter.h"
#include "records/keys/RecordKeys.h"

#include <QDateTime>

#include <memory>

namespace vnk {

QString CategoryOfNodeKey(const QString& nodeKey)
{
    QString code = nodeKey;
    // Every "C" is removed, not only a leading one: "C0102" gives "0102", while "C", "D" and "E"
    // leave fewer than two characters and so give "98".
    code.remove(QLatin1Char('C'));
    return code.size() < 2 ? QStringLiteral("98") : code;
}

QString TreeKeyOfRecordCode(const QString& code)
{
    bool number = false;
    // Example: "9801" reads 98 and gives "D"; "0102" reads 1 and gives "C0102"; an empty or
    // non-numeric code fails the number check and gives "C" + code.
    const int top = code.left(2).toInt(&number);
    return number && top >= 98 ? QStringLiteral("D") : QStringLiteral("C") + code;
}

namespace {
// Text work of megabytes (a whole page) runs beside the window, which
// paints under the busy pointer and starts nothing meanwhile.
QString workedBeside(QWidget* owner, const std::function<QString()>& work)
{
    // The result is held in a shared string so the work can fill it wherever runBeside runs it;
    // the busy pointer and input gate last until this function returns.
    auto out = std::make_shared<QString>();
    BusyWindow busy(owner ? owner->window() : nullptr);
    InputGate gate({}, QStringLiteral("正在保存网页内容，请稍候。"));
    runBeside([out, work] { *out = work(); });
    return *out;
}
} // namespace

bool SourceAlreadySaved(Database& db, const QString& source)
{
    // The scalar is valid only when some row matched, and COLLATE NOCASE makes letter case not
    // count.
    return db.scalar(QStringLiteral("SELECT 1 FROM tblMain WHERE Source = ? COLLATE NOCASE LIMIT 1"), {source}).isValid();
}

QString DownloadPageHtml(const QString& address, QWidget* owner, bool* stopped, QString* why, QUrl* finalUrl)
{
    if (stopped)
        *stopped = false;
    FetchResult fetched;
    const QUrl url(TrimBlanks(address));
    // An invalid or relative address never reaches FetchUrl and fails as NotWebAddress.
    if (!url.isValid() || url.isRelative())
        fetched.failure = FetchFailure::NotWebAddress;
    else
        fetched = FetchUrl(url, {}, owner, QStringLiteral("正在下载完整网页，请稍候……"), stopped);
    // A picture, an archive or any other file is no page to store as text.
    static const QStringList pageTypes = {QString(), QStringLiteral("text/html"), QStringLiteral("application/xhtml+xml")};
    // An empty content type is accepted, so a reply that names no type is still read as a page.
    if (fetched.ok && !pageTypes.contains(fetched.contentType)) {
        fetched.ok = false;
        fetched.body = QByteArray();
        fetched.failure = FetchFailure::NotPage;
    }
    // A page of megabytes takes its decoding a while: beside the window.
    const QString page = fetched.ok ? workedBeside(owner, [body = fetched.body, charset = fetched.charset] {
        return DecodeHtmlBytes(body, charset);
    }) : QString();
    // A page that decodes to nothing counts as a failure, so the caller gets "" together with a
    // reason.
    if (fetched.ok && page.isEmpty())
        fetched.failure = FetchFailure::Empty;
    if (why)
        *why = FetchFailureText(fetched);
    if (finalUrl)
        *finalUrl = fetched.finalUrl;
    return page;
}

QString CapturedContent(SaveMode mode, const QString& html, const QString& text, const QString& source,
                        const std::function<QString(const QString&)>& downloadPage, QWidget* owner,
                        const QUrl& pageUrl, LocaliseReport* pictures)
{
    QUrl base = pageUrl;
    // The default download writes the address after redirects into `base`, so pictures resolve
    // against where the page really came from.
    const auto download = [owner, &base](const QString& address) {
        return DownloadPageHtml(address, owner, nullptr, nullptr, &base);
    };
    QString content = BuildSaveContent(mode, html, text, source, downloadPage ? downloadPage : download);
    // With neither a redirected nor a given page address, the trimmed source stands as the base.
    const QUrl page = base.isEmpty() ? QUrl(TrimBlanks(source)) : base;
    content = SaveHtmlImages(content, pictures, owner, page);
    // A page's own style sheet styles the content, never the record page around it.
    return workedBeside(owner, [content, page] {
        // Links are made absolute against `page` before the tags are filtered and the styles
        // scoped.
        return ScopeOwnStyles(FilterHtmlTags(AbsoluteLinks(content, page), QStringLiteral("iframe,script,object")));
    });
}

SavedRecord AddRecordRow(Database& db, const NewRecordRow& row)
{
    SavedRecord saved;
    saved.idKey = NewIDKey(db);
    saved.code = row.code;
    saved.title = row.title;
    const QString now = dateTimeText(QDateTime::currentDateTime());
    // Empty texts rather than nulls: the record's page and lists read texts.
    auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
    saved.ok = db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Author, Keywords, Content, Others,"
                                         " Source, Creator, Editor, TimeCreate, TimeEdit)"
                                         " VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                          {saved.idKey, text(row.code), text(row.title), text(row.author), text(row.keywords),
                           text(row.content), text(row.others), text(row.source), text(row.userName),
                           text(row.userName), now, now});
    // The new row's ID is read only after a successful insert; on failure the database error is
    // kept instead.
    if (saved.ok)
        saved.id = db.lastInsertId();
    else
        saved.error = db.lastError();
    return saved;
}

QString RecordTitle(Database& db, qint64 id)
{
    return db.scalar(QStringLiteral("SELECT Title FROM tblMain WHERE ID = ?"), {id}).toString();
}

namespace {

// Empty keywords become the title's, found with the word dictionary in
// `dictionaryFile` (its first use loads it: beside the window).
CaptureFields withTitleKeywords(CaptureFields f, const QString& dictionaryFile)
{
    // Keywords typed by the user are kept; only blank ones are worked out from the title.
    if (TrimBlanks(f.keywords).isEmpty())
        f.keywords = ExtractKeywordsWith(f.title, dictionaryFile);
    return f;
}

// The write of a capture whose keywords are worked out already.
SavedRecord writeCapturedRow(Database& db, const CaptureFields& f)
{
    SavedRecord saved;
    const QString& keywords = f.keywords;

    if (f.appendTo > 0) {
        Recordset rs = db.table(QStringLiteral("tblMain"), QStringLiteral("ID = ?"), {f.appendTo});
        // A record to append to that no longer exists falls through to a new record below.
        if (rs.isOpen() && !rs.eof()) {
            saved.appended = true;
            saved.id = f.appendTo;
            saved.idKey = rs.text(QStringLiteral("IDKey"));
            saved.title = rs.text(QStringLiteral("Title"));
            saved.code = rs.text(QStringLiteral("ClassID"));
            // Example: separator 3 joins the old content, "<HR>" and the new content; separator 0
            // joins them with nothing between.
            const QString content = rs.text(QStringLiteral("Content")) + AppendSeparator(f.separator) + f.content;
            rs.edit();
            rs.setField(QStringLiteral("Content"), content);
            // Blank remarks leave the record's own remarks as they were.
            if (!TrimBlanks(f.others).isEmpty())
                rs.setField(QStringLiteral("Others"), f.others);
            rs.setField(QStringLiteral("Editor"), f.userName);
            rs.setField(QStringLiteral("TimeEdit"), dateTimeText(QDateTime::currentDateTime()));
            saved.ok = rs.update();
            if (!saved.ok)
                saved.error = rs.lastError();
            return saved;
        }
    }
    // The new row's source is stored without any password it carries.
    return AddRecordRow(db, {f.code, f.title, f.author, keywords, f.content, f.others, AddressWithoutPassword(f.source),
                             f.userName});
}

} // namespace

SavedRecord WriteCapturedRecord(Database& db, const CaptureFields& fields)
{
    return writeCapturedRow(db, withTitleKeywords(fields, KeywordDictionaryFile()));
}

SavedRecord StoreCapturedRecord(QWidget* owner, const CaptureFields& fields)
{
    // A page of megabytes takes its row a while to write: beside the
    // window, on a connection of its own, the window answering meanwhile.
    SavedRecord saved;
    const DeleteResult written =
        runRecordWrite(owner, QStringLiteral("正在保存网页内容，请稍候……"),
                       [&saved, fields, dictionary = KeywordDictionaryFile()](Database& db) {
                           saved = writeCapturedRow(db, withTitleKeywords(fields, dictionary));
                           return saved.ok;
                       });
    if (written.stopped) {
        // A stopped write resets the result, so ok is false and only the cancel message remains.
        saved = {};
        saved.error = QStringLiteral("保存已取消。");
    } else if (!written.ok) {
        saved.ok = false;
        // The row write's own error is preferred over the one runRecordWrite reports.
        if (saved.error.isEmpty())
            saved.error = written.error;
    }
    return saved;
}

} // namespace vnk
