#pragma once
// What a file's name may hold: at most 255 bytes (NAME_MAX), a Chinese
// character three of them. A file on its way to its name goes under a
// hidden work name beside it, which must fit as well.
#include <QString>

#include <optional>

class QIODevice;

namespace vnk {

// A hidden name beside `target` for a file on its way there: "." + the
// target's name + `suffix`, the name shortened where needed so that the whole
// is no longer than a file name may be.
QString hiddenNameBeside(const QString& target, const QString& suffix);

// "" when `name` can be a file name with `reserve` bytes to spare (the room
// a hidden work name beside it needs: a leading "." and a suffix); else the
// refusal in words, naming the name.
QString NameTooLongText(const QString& name, int reserve = 0);

// A system error (errno) in the user's words: "只读文件系统", "没有写入权限", …
QString SystemErrorText(int error);
// The reason a file or another device failed, as Qt or the C library put it
// (QFile::errorString(), QTemporaryDir::errorString(), strerror), in the
// user's words; a reason in Chinese already is kept as it is.
QString SystemReasonText(const QString& errorString);
QString FileErrorText(const QIODevice& device);
// A zip library's error code (libzip's ZIP_ER_*) in the user's words, with
// the system error behind it (errno) where there is one: "不是 ZIP 文件",
// "读取出错（读写错误）", …
QString ZipErrorText(int zipError, int systemError = 0);
// A database engine's result code (SQLite's) in the user's words, with the
// system error behind a failed read or write: "磁盘空间不足", "数据库文件已损坏",
// … "" for a code that has no words of its own (a fault in a statement).
QString SqliteErrorText(int code, int systemError = 0);
// The same for any failure of the engine: a fault in a statement too, from
// the engine's own (English) message, naming the table or column it lacks
// ("数据库中缺少资料表 tblMain", …). Never "".
QString SqliteReasonText(int code, int systemError, const QString& message);
// The table (or column) that a reason of the text above says the database
// lacks.
struct MissingDbPart {
    bool table = false;
    QString name;
};
std::optional<MissingDbPart> MissingDbPartIn(const QString& reason);

// "" when a file can be made in `folder` (only a real file tells:
// permissions, a read-only mount, a folder gone); else the reason, in the
// user's words, naming the folder.
QString FolderWriteProblem(const QString& folder);

} // namespace vnk
