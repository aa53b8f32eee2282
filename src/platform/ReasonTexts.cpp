// The reasons a file, a device or the zip library give for a failure, in
// the user's words. Qt and the C library write them in English (or in the
// words of Qt's translation, which are kept).
#include "platform/FileNames.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <zip.h>

namespace vnk {

namespace {

// True when any character lies between U+4E00 and U+9FFF. A text with one is taken as already
// written in the user's words and is returned as it is.
bool hasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    return false;
}

// The system errors a file operation meets, as strerror and Qt's own texts
// for them say it.
constexpr int kFileErrors[] = {EROFS,  EACCES, EPERM,  ENOSPC, EDQUOT,  ENAMETOOLONG, ENOENT, ENOTDIR,
                               EIO,    EISDIR, EEXIST, ENOTEMPTY, ELOOP, EXDEV,      EBUSY,  ETXTBSY,
                               EFBIG,  EMFILE, ENFILE, ENOMEM, ENXIO,   ENODEV,       EINVAL, ETIMEDOUT,
                               EPIPE,  ESTALE};

// The texts Qt writes itself in place of strerror (qt_error_string), and
// those of its file engine that no errno stands behind.
struct QtText {
    // The text Qt writes, matched as written and in its QIODevice translation.
    const char* text;
    int error;
};
// Checked before the strerror texts. Two of Qt's texts stand for EEXIST.
constexpr QtText kQtTexts[] = {
    {"Permission denied", EACCES},
    {"Too many open files", EMFILE},
    {"No such file or directory", ENOENT},
    {"No space left on device", ENOSPC},
    {"file to open is a directory", EISDIR},
    {"Destination file exists", EEXIST},
    {"Destination file is the same file.", EEXIST},
};

// Returns the error of the first Qt text found in `text`, ignoring case, in English or in
// translation. Failing that, it returns the first listed errno whose strerror text occurs. It
// returns 0 when nothing matches, and the callers take 0 to mean no error is named.
int errorNamedIn(const QString& text)
{
    for (const QtText& q : kQtTexts) {
        const QString english = QLatin1String(q.text);
        if (text.contains(english, Qt::CaseInsensitive)
            || text.contains(QCoreApplication::translate("QIODevice", q.text), Qt::CaseInsensitive))
            return q.error;
    }
    for (const int e : kFileErrors) {
        // strerror writes in the locale's encoding. An empty text is skipped, since every text
        // contains it.
        const QString system = QString::fromLocal8Bit(std::strerror(e));
        if (!system.isEmpty() && text.contains(system, Qt::CaseInsensitive))
            return e;
    }
    return 0;
}

// Errors not listed, such as NoError, give an empty text, and the caller then goes on with the
// message itself.
QString fileErrorKindText(QFileDevice::FileError error)
{
    switch (error) {
    case QFileDevice::ReadError: return QStringLiteral("读取文件出错");
    case QFileDevice::WriteError: return QStringLiteral("写入文件出错");
    case QFileDevice::ResourceError: return QStringLiteral("系统资源不足");
    case QFileDevice::OpenError: return QStringLiteral("无法打开文件");
    case QFileDevice::AbortError: return QStringLiteral("操作已中止");
    case QFileDevice::TimeOutError: return QStringLiteral("操作超时");
    case QFileDevice::RemoveError: return QStringLiteral("无法删除文件");
    case QFileDevice::RenameError: return QStringLiteral("无法重命名文件");
    case QFileDevice::PositionError: return QStringLiteral("文件定位出错");
    case QFileDevice::ResizeError: return QStringLiteral("无法改变文件大小");
    case QFileDevice::PermissionsError: return QStringLiteral("无法改变文件权限");
    case QFileDevice::CopyError: return QStringLiteral("无法复制文件");
    default: return {};
    }
}

} // namespace

// Example: "Permission denied" is trimmed, has no Chinese, and names EACCES, so the result is
// SystemErrorText(EACCES). An English text naming no known error gives the general 读写出错. An empty
// text comes back empty.
QString SystemReasonText(const QString& errorString)
{
    const QString text = errorString.trimmed();
    if (text.isEmpty() || hasChinese(text))
        return text;
    if (const int error = errorNamedIn(text))
        return SystemErrorText(error);
    return QStringLiteral("读写出错");
}

// The kind of error a file device records is used only when its message names no system error. For
// example, a QFile with OpenError and an unrecognised English message gives 无法打开文件. A device of
// another type, or an error with no kind text, goes on to SystemReasonText.
QString FileErrorText(const QIODevice& device)
{
    const QString text = device.errorString().trimmed();
    if (hasChinese(text))
        return text;
    if (errorNamedIn(text) == 0)
        if (const auto* file = qobject_cast<const QFileDevice*>(&device))
            if (const QString kind = fileErrorKindText(file->error()); !kind.isEmpty())
                return kind;
    return SystemReasonText(text);
}

// ZIP_ER_OK gives an empty text even when a system error is passed. An unknown code keeps its
// number in the text.
QString ZipErrorText(int zipError, int systemError)
{
    QString text;
    switch (zipError) {
    case ZIP_ER_OK: return {};
    case ZIP_ER_MULTIDISK: text = QStringLiteral("不支持分卷的 ZIP 文件"); break;
    case ZIP_ER_RENAME: text = QStringLiteral("无法重命名临时文件"); break;
    case ZIP_ER_CLOSE: text = QStringLiteral("无法完成 ZIP 文件"); break;
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: text = QStringLiteral("文件定位出错"); break;
    case ZIP_ER_READ: text = QStringLiteral("读取出错"); break;
    case ZIP_ER_WRITE: text = QStringLiteral("写入出错"); break;
    case ZIP_ER_CRC: text = QStringLiteral("校验和不符，文件已损坏"); break;
    case ZIP_ER_ZIPCLOSED: text = QStringLiteral("ZIP 文件已关闭"); break;
    case ZIP_ER_NOENT: text = QStringLiteral("文件不存在"); break;
    case ZIP_ER_EXISTS: text = QStringLiteral("文件已存在"); break;
    case ZIP_ER_OPEN: text = QStringLiteral("无法打开文件"); break;
    case ZIP_ER_TMPOPEN: text = QStringLiteral("无法创建临时文件"); break;
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: text = QStringLiteral("压缩数据无效，文件已损坏"); break;
    case ZIP_ER_MEMORY: text = QStringLiteral("内存不足"); break;
    case ZIP_ER_CHANGED: text = QStringLiteral("文件项已被改动"); break;
    case ZIP_ER_COMPNOTSUPP: text = QStringLiteral("不支持这种压缩方式"); break;
    case ZIP_ER_EOF: text = QStringLiteral("文件提前结束，不完整"); break;
    case ZIP_ER_INVAL: text = QStringLiteral("参数无效"); break;
    case ZIP_ER_NOZIP: text = QStringLiteral("不是 ZIP 文件"); break;
    case ZIP_ER_INTERNAL: text = QStringLiteral("压缩程序内部错误"); break;
    case ZIP_ER_INCONS: text = QStringLiteral("ZIP 文件结构不一致，已损坏"); break;
    case ZIP_ER_REMOVE: text = QStringLiteral("无法删除文件"); break;
    case ZIP_ER_DELETED: text = QStringLiteral("文件项已被删除"); break;
    case ZIP_ER_ENCRNOTSUPP: text = QStringLiteral("不支持这种加密方式"); break;
    case ZIP_ER_RDONLY: text = QStringLiteral("ZIP 文件只读"); break;
    case ZIP_ER_NOPASSWD: text = QStringLiteral("没有输入密码"); break;
    case ZIP_ER_WRONGPASSWD: text = QStringLiteral("密码错误"); break;
    case ZIP_ER_OPNOTSUPP: text = QStringLiteral("不支持的操作"); break;
    case ZIP_ER_INUSE: text = QStringLiteral("文件正在使用中"); break;
    case ZIP_ER_CANCELLED: text = QStringLiteral("操作已停止"); break;
    default: text = QStringLiteral("压缩文件出错 %1").arg(zipError); break;
    }
    if (systemError == 0)
        return text;
    // For example, ZIP_ER_READ with EIO gives 读取出错 followed by SystemErrorText(EIO) in full-width
    // brackets.
    return text + QStringLiteral("（") + SystemErrorText(systemError) + QStringLiteral("）");
}

namespace {

// Both prefixes end in a space and are read back by MissingDbPartIn, so the texts built here and
// the parsing there must keep the same prefixes.
const QString kMissingTable = QStringLiteral("数据库中缺少资料表 ");
const QString kMissingColumn = QStringLiteral("数据库中缺少字段 ");

// "main.tblMain" as the engine names a table of the main file.
QString withoutSchema(QString name)
{
    name = name.trimmed();
    if (name.startsWith(QLatin1String("main.")))
        name.remove(0, 5);
    return name;
}

// The name after the first ": ", without a main schema; empty when the message has no ": ".
QString afterColon(const QString& message)
{
    const qsizetype colon = message.indexOf(QLatin1String(": "));
    return colon < 0 ? QString() : withoutSchema(message.mid(colon + 2));
}

// A statement the engine could not run, from its message: the forms a
// database that is not what the program expects meets.
QString statementText(int code, const QString& message)
{
    if (message.startsWith(QLatin1String("no such table: ")))
        return kMissingTable + afterColon(message);
    if (message.startsWith(QLatin1String("no such column: ")))
        return kMissingColumn + afterColon(message);
    // "table T has no column named C"
    static const QLatin1String noColumn(" has no column named ");
    if (message.startsWith(QLatin1String("table ")) && message.contains(noColumn)) {
        const qsizetype at = message.indexOf(noColumn);
        // The table name starts after "table ", 6 characters in. For example, "table main.T has no
        // column named C" gives 数据库中缺少字段 T.C.
        return kMissingColumn + withoutSchema(message.mid(6, at - 6)) + QLatin1Char('.')
               + message.mid(at + noColumn.size()).trimmed();
    }
    // The low byte of an extended result code is its primary code. For example,
    // SQLITE_CONSTRAINT_UNIQUE, 2067, masks to 19, which is SQLITE_CONSTRAINT.
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        if (message.startsWith(QLatin1String("UNIQUE constraint failed: ")))
            return QStringLiteral("数据重复：%1 的值已经存在").arg(afterColon(message));
        if (message.startsWith(QLatin1String("NOT NULL constraint failed: ")))
            return QStringLiteral("%1 不能为空").arg(afterColon(message));
        return QStringLiteral("数据不符合数据库的约束");
    case SQLITE_TOOBIG: return QStringLiteral("内容太大，超出了数据库能存放的大小");
    case SQLITE_INTERRUPT: return QStringLiteral("操作已中断");
    case SQLITE_ABORT: return QStringLiteral("操作已中止");
    case SQLITE_SCHEMA: return QStringLiteral("数据库的结构已被改变，请重试");
    case SQLITE_MISMATCH: return QStringLiteral("数据类型不符");
    case SQLITE_RANGE: return QStringLiteral("参数超出范围");
    case SQLITE_NOLFS: return QStringLiteral("系统不支持这样大的文件");
    case SQLITE_AUTH: return QStringLiteral("没有执行的权限");
    case SQLITE_PROTOCOL: return QStringLiteral("数据库的锁定出错，请稍后再试");
    // The full code is shown, not its masked low byte.
    default: return QStringLiteral("数据库无法执行这项操作（错误代码 %1）").arg(code);
    }
}

} // namespace

// The statement's message is read only when SqliteErrorText gives nothing for the code.
QString SqliteReasonText(int code, int systemError, const QString& message)
{
    const QString text = SqliteErrorText(code, systemError);
    return text.isEmpty() ? statementText(code, message) : text;
}

// The table prefix is tried before the column prefix, and the name after it is trimmed. For
// example, 数据库中缺少字段 T.C gives a part with false and "T.C"; a reason with neither prefix gives no
// part.
std::optional<MissingDbPart> MissingDbPartIn(const QString& reason)
{
    for (const bool table : {true, false}) {
        const QString& prefix = table ? kMissingTable : kMissingColumn;
        if (reason.startsWith(prefix))
            return MissingDbPart{table, reason.mid(prefix.size()).trimmed()};
    }
    return std::nullopt;
}

} // namespace vnk
