#include "viewer/DiskReport.h"

#include "platform/DateText.h"
#include "platform/FileOps.h"
#include "platform/Gbk.h"
#include "viewer/DiskPage.h"
#include "viewer/ViewerResources.h"

#include "platform/Database.h"

#include <QHash>
#include <cstring>
#include <sqlite3.h>
#include <QThread>
#include <QTime>

namespace vnk::viewer {

QString ReportTemplate()
{
    static const QString text = viewerResourceText(QStringLiteral("ReportTemplate.htm"));
    return text;
}

namespace {

// "H:mm:ss", read by hand for the same reason as the date.
bool isClockTime(QStringView t)
{
    const auto digit = [&](qsizetype k) { return k < t.size() && t[k] >= u'0' && t[k] <= u'9'; };
    const auto value = [&](qsizetype k) { return (t[k].unicode() - u'0') * 10 + (t[k + 1].unicode() - u'0'); };
    const qsizetype h = digit(1) ? 2 : 1;   // the hour with one digit or two
    if (!digit(0) || t.size() != h + 6 || t[h] != u':' || t[h + 3] != u':' || !digit(h + 1) || !digit(h + 2)
        || !digit(h + 4) || !digit(h + 5))
        return false;
    const int hour = h == 2 ? value(0) : t[0].unicode() - u'0';
    return hour < 24 && value(h + 1) < 60 && value(h + 4) < 60;
}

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
                               && isClockTime(QStringView(stored).mid(i + 1))));
    const QDate quick(parts[0], parts[1], parts[2]);
    if (whole && quick.isValid() && parts[0] >= 1000)
        return quick;
    const QDateTime when = parseDateTimeText(stored);
    return when.isValid() ? when.date() : QDate();
}

bool isWhiteSpace(char32_t u)
{
    if (u < 0x80)
        return u == 0x20 || (u >= 0x09 && u <= 0x0d);
    // The few white spaces beyond ASCII, without a table look-up for every CJK character.
    return u == 0x85 || u == 0xa0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200a) || u == 0x2028 || u == 0x2029
           || u == 0x202f || u == 0x205f || u == 0x3000;
}

bool isAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

QString reportDateText(const QString& stored)
{
    const QDate d = storedDate(stored);
    if (!d.isValid())
        return QStringLiteral("--");
    return QStringLiteral("%1-%2-%3").arg(d.year() % 100, 2, 10, QLatin1Char('0')).arg(d.month()).arg(d.day());
}

qint64 textLength(QByteArrayView html)
{
    // By hand, over the stored bytes: a report sums this over every listed
    // record, and turning each text into a QString first would double its cost.
    qint64 n = 0;
    const qsizetype size = html.size();
    const auto* text = reinterpret_cast<const unsigned char*>(html.data());
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = text[i];
        if (c < 0x80) {
            if (c == '<') {
                const void* end = std::memchr(text + i + 1, '>', size - i - 1);
                if (end) {   // a tag: left out whole
                    i = static_cast<const unsigned char*>(end) - text + 1;
                    continue;
                }
            } else if (c == '&') {
                qsizetype end = i + 1;
                while (end < size && (text[end] == '#' || isAsciiLetterOrDigit(char(text[end]))))
                    ++end;
                if (end > i + 1 && end < size && text[end] == ';') {   // a character reference
                    i = end + 1;
                    continue;
                }
            } else if (isWhiteSpace(c)) {
                ++i;
                continue;
            }
            ++n;
            ++i;
            continue;
        }
        // A character of several bytes; one beyond U+FFFF takes two UTF-16
        // units. Only a few lead bytes can start a white space: the others
        // (every CJK character) are counted without decoding.
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + length > size) {   // cut short: reads as one replacement character
            ++n;
            break;
        }
        if (c == 0xC2 || c == 0xE1 || c == 0xE2 || c == 0xE3) {
            char32_t u = c & (0x7F >> length);
            for (int k = 1; k < length; ++k)
                u = (u << 6) | (text[i + k] & 0x3F);
            n += isWhiteSpace(u) ? 0 : 1;
        } else {
            n += length == 4 ? 2 : 1;
        }
        i += length;
    }
    return n;
}

namespace {

// The same count as an SQL function, so that the texts are counted where
// SQLite holds them.
void textLengthFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    sqlite3_result_int64(context, bytes ? textLength(QByteArrayView(bytes, sqlite3_value_bytes(args[0]))) : 0);
}

} // namespace

namespace {

// How often the report tells its progress: every so many rows.
constexpr qint64 kProgressStep = 256;

// A part of the report's rows: a table's rows as the text of a script the
// engine does not run, which the page's script lays out when it shows the
// part. Read as plain text, a hundred thousand rows load in a fraction of the
// time their elements would take (the text holds no "<": every value is
// escaped).
constexpr char kPartOpen[] = "<SCRIPT type=\"text/x-rows\" class=\"part\">";
constexpr char kPartClose[] = "</SCRIPT>";
constexpr char kPartBetween[] = "</SCRIPT><SCRIPT type=\"text/x-rows\" class=\"part\">";

bool failed(const Recordset& rs, ReportResult& out)
{
    if (!rs.failed())
        return false;
    out.failure = {true, rs.damaged(), rs.lastError()};
    out.page.clear();
    return true;
}

} // namespace

CharacterCount countCharacters(Database& db, ListResult& rows, const std::function<bool()>& goOn)
{
    CharacterCount out;
    sqlite3_create_function_v2(db.handle(), "vnk_text_length", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               textLengthFunction, nullptr, nullptr, nullptr);
    Recordset texts = rows.readRecords(QStringLiteral("vnk_text_length(Content)"));
    for (; !texts.eof(); texts.moveNext()) {
        out.characters += texts.field(0).toLongLong();
        if (goOn && !goOn()) {
            out.stopped = true;
            return out;
        }
    }
    if (texts.failed())
        out.failure = {true, texts.damaged(), texts.lastError()};
    return out;
}

ReportResult buildReport(Database& db, ListResult& rows, const ReportInput& input, const ReportProgress& progress,
                         const std::function<CharacterCount()>& characters)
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
        // The rows come in parts, each the text of a table: the page lays
        // out only the parts near the view (the template's script), so a
        // report of any length stays within the engine's memory.
        if (n % kReportPartRows == 0)
            list += QLatin1String(n == 0 ? kPartOpen : kPartBetween);
        // Appended piece by piece: a hundred thousand rows of arg() cost more than the read.
        list += QLatin1String("<TR><TD>") + QString::number(++n) + QLatin1String("</TD><TD>")
                + listed.field(1).toString().toHtmlEscaped() + QLatin1String("</TD><TD>") + category.toHtmlEscaped()
                + QLatin1String("</TD><TD>") + reportDateText(listed.field(2).toString()) + QLatin1String("</TD></TR>");
        if (!goOn())
            return out;
    }
    if (failed(listed, out))
        return out;
    if (n > 0)
        list += QLatin1String(kPartClose);
    // The list, the bulk of the page, is encoded while the texts may still be counted.
    const QByteArray encodedList = input.encode ? gbkEncode(toCrLf(list)) : QByteArray();

    const CharacterCount counted = characters ? characters() : countCharacters(db, rows, goOn);
    if (counted.failure.failed) {
        out.failure = counted.failure;
        out.page.clear();
        return out;
    }
    if (counted.stopped) {
        out.cancelled = true;
        return out;
    }

    const QString title = input.title.isEmpty() ? QStringLiteral("全部记录") : input.title;
    const QList<QPair<QString, QString>> markers = {{QStringLiteral("$title$"), title.toHtmlEscaped()},
                                                    {QStringLiteral("$wordsum$"), QString::number(counted.characters)},
                                                    {QStringLiteral("$itemsum$"), QString::number(n)}};
    // The template on either side of the list, filled each on its own.
    const QString listMarker = QStringLiteral("$itemlist$");
    const qsizetype at = ReportTemplate().indexOf(listMarker);
    const QString head = fillMarkers(ReportTemplate().left(at), markers);
    const QString tail = at < 0 ? QString() : fillMarkers(ReportTemplate().mid(at + listMarker.size()), markers);
    if (input.encode)
        out.file = at < 0 ? gbkEncode(toCrLf(head + QLatin1Char('\n')))
                          : gbkEncode(toCrLf(head)) + encodedList + gbkEncode(toCrLf(tail + QLatin1Char('\n')));
    else
        out.page = at < 0 ? head : head + list + tail;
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
    m_input.encode = true;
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
    // The texts are counted meanwhile over a second connection: the two
    // reads run side by side.
    std::atomic<qint64> countedRows{0};
    CharacterCount counted;
    const std::unique_ptr<QThread> counter(QThread::create([&] {
        Database texts;
        if (!texts.open(m_databasePath, m_mode)) {
            counted.failure = {true, texts.damaged(), texts.lastError()};
            return;
        }
        ListResult textRows(&texts, m_listing.source, m_listing.params, m_listing.orderBy);
        qint64 k = 0;
        counted = countCharacters(texts, textRows, [&] {
            if (++k % 256 == 0)
                countedRows = k;
            return !m_stop;
        });
    }));
    counter->start();
    m_outcome.report = buildReport(
        db, rows, m_input,
        [&](qint64 done, qint64 total) {
            m_percent = total > 0 ? int((done + countedRows) * 100 / total) : 0;
            return !m_stop;
        },
        [&] {
            counter->wait();
            return counted;
        });
    counter->wait();
    db.close();
    // A stop asked for before the write: nothing is written.
    if (m_stop) {
        m_outcome.report.cancelled = true;
        m_outcome.report.file.clear();
    }
    if (m_outcome.report.file.isEmpty())
        return;
    m_outcome.written = rewriteFile(m_target, m_outcome.report.file, &m_outcome.writeError);
}

} // namespace vnk::viewer
