#pragma once
// One side of the two-project preview: a project folder's database opened
// read-only, its record count and its category tree.
#include "platform/Database.h"

#include <QList>
#include <QString>

namespace vnk {

struct PreviewNode {
    QString key;       // "C" root, "D" transfer category, "C" + ClassID
    QString parentKey; // empty for a top-level node
    QString text;
};

class ProjectPreviewSide {
public:
    // True when the folder holds Database/database.mdb (any letter case).
    static bool isProjectFolder(const QString& folder);
    // The project's name: the folder's own name.
    static QString nameOfFolder(const QString& folder);

    // Opens the folder's database read-only. False (and nothing open) when
    // there is none or it cannot be read; readError() then says why.
    bool open(const QString& folder);
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    QString databasePath() const { return m_path; }
    Database& database() { return m_db; }

    // Rows of tblMain; 0 for an empty project, -1 when nothing is open.
    qint64 recordCount();
    // The project node, the transfer category and every category, parents
    // before children. A category whose parent code has no row hangs under
    // the project node.
    QList<PreviewNode> tree(const QString& projectName);
    // The last read ended in an error (what it gave is not the whole), and
    // whether the file is damaged.
    QString readError() const { return m_readError; }
    bool readDamaged() const { return m_readDamaged; }

private:
    Database m_db;
    QString m_readError;
    bool m_readDamaged = false;
    QString m_path;
};

} // namespace vnk
