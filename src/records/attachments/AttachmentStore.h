#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace vnk {

class Database;

// A file's name as an attachment's title: a blank for each control character
// (a line break, a TAB), which a title and the file it is exported to
// cannot hold.
QString AttachmentTitle(QString fileName);

// The moments of a store that tests stop at: the copy whole under its part
// name, and its row committed before the rename.
enum class StoreStep { Copied, RowWritten };
// Tests stop a store there (a crash test kills the process at that moment).
void setAttachmentStoreHook(std::function<void(StoreStep)> hook);

// One entry of the attachment list: a stored attachment (its key is the
// stored name in the attachment folder and in tblAttachment.FileName) or a
// pending file, listed but not stored yet (empty key).
struct AttachmentItem {
    QString key;
    QString title;    // "附件名称": FileTitle, or the pending file's name
    QString sizeText; // "大小"
    QString type;     // "类型": the upper-case extension
    QString timeText; // "修改时间"
    QString folder;   // "路径": the folder holding the file, with a trailing "/"
    QString source;   // a pending file's own path (its title may stand a blank for a line break)

    bool pending() const { return key.isEmpty(); }
    // The file the item stands for, "" when its name could reach outside its folder.
    QString path(const QString& attachmentFolder) const;
};

// The attachment folder of a project and the table tblAttachment, always
// changed together: a stored attachment is a copy of its file under a stored
// name and one row naming it.
class AttachmentStore {
public:
    AttachmentStore(Database& db, const QString& folder);

    // The open project's attachment folder ("" while no project is open).
    static QString currentFolder();

    // A file described as the list shows it, read from the file itself;
    // its title is the file's name with a blank for each control character
    // (a line break in a name), as AttachmentTitle gives it.
    static AttachmentItem describe(const QString& path);

    // The rows of a record, in table order, each described from its stored
    // copy. False when the table cannot be read; the rows read so far stay.
    bool list(const QString& recordKey, QList<AttachmentItem>& items, QString* error = nullptr);

    // Copies a pending file into the folder under a new stored name and adds
    // its row, with the texts the list showed for the source. On success the
    // item becomes the stored attachment. The copy is written under a part
    // name and gets its stored name only after its row is written, so no
    // copy is left without a row and no row names a half file. `copy` makes the
    // copy (the plain file copy when empty); its error text, if any, is the
    // store's.
    using CopyFile = std::function<bool(const QString& source, const QString& target, QString* error)>;
    bool store(const QString& recordKey, AttachmentItem& item, QString* error = nullptr, const CopyFile& copy = {});

    // Adds the row that makes `storedName` (a file put into the folder by
    // the caller) the attachment `item` describes.
    bool addRow(const QString& recordKey, const QString& storedName, const AttachmentItem& item, QString* error = nullptr);

    // Removes the row naming `storedName` and its file; each step that fails
    // is passed over. A name that is not a plain file name touches no file.
    void remove(const QString& storedName);

    // Copies a stored attachment into `targetFolder` under its title, replacing
    // a file of that name once the copy is whole. False with the reason when
    // nothing was copied (a pending item, a missing copy, a title that is no
    // plain file name, a full or unwritable target).
    bool exportTo(const AttachmentItem& item, const QString& targetFolder, QString* error = nullptr) const;

    // The stored copy of a name, "" when the name is not a plain file name.
    QString storedPath(const QString& storedName) const;

private:
    Database& m_db;
    QString m_folder;
    mutable bool m_namesRead = false;
    mutable QHash<QString, QString> m_names; // lower case -> the name in the folder
};

} // namespace vnk
