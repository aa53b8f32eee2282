/*
 * Holds one read-only connection to a project folder's database and answers what the preview needs
 * from it: the record count and the category tree. open() must succeed before recordCount() and
 * tree() read anything. Each read replaces the stored error and damage flag, so the caller can
 * tell a partial answer from a whole one.
 */
#include "core/projects/ProjectPreview.h"

#include "core/AppPaths.h"

#include "platform/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace vnk {

bool ProjectPreviewSide::isProjectFolder(const QString& folder)
{
    // A blank folder is rejected before any file lookup.
    return !folder.trimmed().isEmpty() && QFileInfo(DatabaseFileIn(folder)).isFile();
}

QString ProjectPreviewSide::nameOfFolder(const QString& folder)
{
    // cleanPath drops a trailing slash, so "a/b/" gives "b", not an empty name.
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

bool ProjectPreviewSide::open(const QString& folder)
{
    // Closing first means a failed open leaves nothing open; the error state of earlier reads is
    // cleared too.
    close();
    m_readError.clear();
    m_readDamaged = false;
    if (!isProjectFolder(folder))
        return false;
    // Read-only: the preview looks and never writes (but for the journal a
    // crashed writer left, which is rolled back as SQLite means it).
    if (!m_db.open(DatabaseFileIn(folder), Database::Mode::ReadOnly)) {
        m_readError = m_db.lastError();
        m_readDamaged = m_db.damaged();
        return false;
    }
    m_path = m_db.path();
    return true;
}

void ProjectPreviewSide::close()
{
    m_db.close();
    m_path.clear();
}

qint64 ProjectPreviewSide::recordCount()
{
    if (!m_db.isOpen())
        return -1;
    bool ok = false;
    const QVariant n = m_db.scalar(QStringLiteral("SELECT count(*) FROM tblMain"), {}, &ok);
    // Every call overwrites the error state, so a successful count clears an older error.
    m_readError = ok ? QString() : m_db.lastError();
    m_readDamaged = !ok && m_db.damaged();
    return ok && n.isValid() ? n.toLongLong() : -1;
}

QList<PreviewNode> ProjectPreviewSide::tree(const QString& projectName)
{
    QList<PreviewNode> nodes;
    // The project node and the transfer node come first, even with nothing open.
    nodes.append({QStringLiteral("C"), QString(), projectName});
    nodes.append({QStringLiteral("D"), QString(), QStringLiteral("中转站")});
    if (!m_db.isOpen())
        return nodes;
    QSet<QString> keys{QStringLiteral("C")};
    // Sorting by the length of ClassID puts each parent code, two characters shorter, before its
    // children: "01" is added before "0102", whose parent key is then "C01".
    Recordset rs = m_db.query(
        QStringLiteral("SELECT ClassID, Category FROM tblCategory ORDER BY length(ClassID), Category"));
    for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
        const QString code = rs.text(QStringLiteral("ClassID"));
        if (code.isEmpty())
            continue;
        const QString key = QStringLiteral("C") + code;
        if (keys.contains(key))
            continue; // a duplicate code would make a second node of the same key
        // For a two-character code left(0) is empty, so the parent is the root "C"; a code whose
        // parent row is absent also falls back to "C".
        QString parent = QStringLiteral("C") + code.left(code.size() - 2);
        if (!keys.contains(parent))
            parent = QStringLiteral("C");
        nodes.append({key, parent, rs.text(QStringLiteral("Category"))});
        keys.insert(key);
    }
    // Taken after the loop, so a read that stopped early is reported.
    m_readError = rs.lastError();
    m_readDamaged = rs.damaged();
    return nodes;
}

} // namespace vnk
