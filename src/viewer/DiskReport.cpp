#include "viewer/DiskReport.h"

#include "platform/DateText.h"
#include "platform/FileOps.h"
#include "platform/Gbk.h"
#include "viewer/DiskPage.h"
#include "viewer/ViewerResources.h"

#include "platform/Database.h"

#include <QHash>
#include <QThread>
#include <QTime>

namespace vnk::viewer {

QString ReportTemplate()
{
    static const QString text = viewerResourceText(QStringLiteral("ReportTemplate.htm"));
    return text;
}

namespace {

// The date of a stored "yyyy-M-d[ time]" read straight from its digits: a
// report reads one per listed record, and the general parser asks the time
// zone each time. Anything else goes to the general parser.
QDate storedDate(const QString& stored)
{
    int parts[3] = {0, 0, 0};
    int part = 0, digits = 0;
    qsizetype i = 0;
    for (; i < stored.size() && part < 3; ++i) {
        const char16_t c = stored.at(i).unicode();
        if (c >= u'0' && c <= u'9' && digits < 4) {
            parts[part] = parts[part] * 10 + (c - u'0');
            ++digits;
        } else if (c == u'-' && part < 2 && digits > 0) {
            ++part;
            digits = 0;
        } else {
            break;
        }
    }
    const bool whole = part == 2 && digits > 0
                       && (i == stored.size()
                           || (stored.at(i) == QLatin1Char(' ')
                               && QTime::fromString(stored.mid(i + 1), QStringLiteral("H:mm:ss")).isValid()));
    const QDate quick(parts[0], parts[1], parts[2]);
    if (whole && quick.isValid() && parts[0] >= 1000)
        return quick;
    const QDateTime when = parseDateTimeText(stored);
    return when.isValid() ? when.date() : QDate();
}

bool isWhiteSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == 0x20 || (u >= 0x09 && u <= 0x0d);
    // The few white spaces beyond ASCII, without a table look-up for every CJK character.
    return u == 0x85 || u == 0xa0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200a) || u == 0x2028 || u == 0x2029
           || u == 0x202f || u == 0x205f || u == 0x3000;
}

} // namespace

QString reportDateText(const QString& stored)
{
    const QDate d = storedDate(stored);
    if (!d.isValid())
        return QStringLiteral("--");
    return QStringLiteral("%1-%2-%3").arg(d.year() % 100, 2, 10, QLatin1Char('0')).arg(d.month()).arg(d.day());
}

qint64 textLength(const QString& html)
{
    // By hand, not by a pattern: a report sums this over every listed record.
    qint64 n = 0;
    const qsizetype size = html.size();
    const QChar* text = html.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('<')) {
            qsizetype end = i + 1;
            while (end < size && text[end] != QLatin1Char('>'))
                ++end;
            if (end < size) {   // a tag: left out whole
                i = end;
                continue;
            }
        } else if (c == QLatin1Char('&')) {
            qsizetype end = i + 1;
            while (end < size && (text[end] == QLatin1Char('#') || (text[end].unicode() < 128 && text[end].isLetterOrNumber())))
                ++end;
            if (end > i + 1 && end < size && text[end] == QLatin1Char(';')) {   // a character reference
                i = end;
                continue;
            }
        } else if (isWhiteSpace(c)) {
            continue;
        }
        ++n;
    }
    return n;
}

namespace {

// How often the report tells its progress: every so many rows.
constexpr qint64 kProgressStep = 256;

bool failed(const Recordset& rs, ReportResult& out)
{
    if (!rs.failed())
        return false;
    out.failure = {true, rs.damaged(), rs.lastError()};
    out.page.clear();
    return true;
}

} // namespace

ReportResult buildReport(Database& db, ListResult& rows, const ReportInput& input, const ReportProgress& progress)
{
    ReportResult out;
    const qint64 total = 2 * rows.count();
    qint64 done = 0;
    const auto goOn = [&] {
        if (++done % kProgressStep != 0 || !progress || progress(done, total))
            return true;
        out.cancelled = true;
        return false;
    };

    // The transfer category and the recycle bin have no row: the disk's title stands for them.
    QHash<QString, QString> categoryNames;
    Recordset categories = db.query(QStringLiteral("SELECT ClassID, Category FROM tblCategory"));
    for (; !categories.eof(); categories.moveNext())
        if (!categoryNames.contains(categories.field(0).toString()))   // the first row of a code, as the page shows
            categoryNames.insert(categories.field(0).toString(), categories.field(1).toString());
    if (failed(categories, out))
        return out;

    QString list;
    qint64 n = 0;
    Recordset listed = rows.readAll();
    for (; !listed.eof(); listed.moveNext()) {
        const qint64 id = listed.field(0).toLongLong();
        if (id == 0)
            return out;
        out.lastId = id;
        const QString classId = listed.field(3).toString();
        bool twoDigits = false;
        const int top = classId.left(2).toInt(&twoDigits);
        const QString category =
            classId.isEmpty() || (twoDigits && top > 97) ? input.diskTitle : categoryNames.value(classId);
        list += QStringLiteral("<TR><TD>%1</TD><TD>%2</TD><TD>%3</TD><TD>%4</TD></TR>")
                    .arg(++n)
                    .arg(listed.field(1).toString().toHtmlEscaped(), category.toHtmlEscaped(),
                         reportDateText(listed.field(2).toString()));
        if (!goOn())
            return out;
    }
    if (failed(listed, out))
        return out;

    qint64 characters = 0;
    Recordset texts = rows.readRecords(QStringLiteral("Content"));
    for (; !texts.eof(); texts.moveNext()) {
        characters += textLength(texts.field(0).toString());
        if (!goOn())
            return out;
    }
    if (failed(texts, out))
        return out;

    const QString title = input.title.isEmpty() ? QStringLiteral("全部记录") : input.title;
    out.page = fillMarkers(ReportTemplate(), {{QStringLiteral("$title$"), title.toHtmlEscaped()},
                                              {QStringLiteral("$wordsum$"), QString::number(characters)},
                                              {QStringLiteral("$itemsum$"), QString::number(n)},
                                              {QStringLiteral("$itemlist$"), list}});
    return out;
}

namespace {
std::function<void()>& startHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void ReportJob::setStartHook(std::function<void()> hook)
{
    startHook() = std::move(hook);
}

ReportJob::ReportJob(QString databasePath, Database::Mode mode, ListQuery listing, ReportInput input, QString target)
    : m_databasePath(std::move(databasePath)), m_mode(mode), m_listing(std::move(listing)), m_input(std::move(input)),
      m_target(std::move(target)), m_thread(QThread::create([this] { run(); }))
{
}

ReportJob::~ReportJob()
{
    stop();
    m_thread->wait();
}

void ReportJob::start()
{
    m_thread->start();
}

void ReportJob::run()
{
    if (startHook())
        startHook()();
    Database db;
    if (!db.open(m_databasePath, m_mode)) {
        m_outcome.report.failure = {true, db.damaged(), db.lastError()};
        return;
    }
    ListResult rows(&db, m_listing.source, m_listing.params, m_listing.orderBy);
    m_outcome.report = buildReport(db, rows, m_input, [this](qint64 done, qint64 total) {
        m_percent = total > 0 ? int(done * 100 / total) : 0;
        return !m_stop;
    });
    db.close();
    // A stop asked for before the write: nothing is written.
    if (m_stop) {
        m_outcome.report.cancelled = true;
        m_outcome.report.page.clear();
    }
    if (m_outcome.report.page.isEmpty())
        return;
    m_outcome.written =
        atomicWrite(m_target, gbkEncode(toCrLf(m_outcome.report.page + QLatin1Char('\n'))), &m_outcome.writeError);
}

} // namespace vnk::viewer
