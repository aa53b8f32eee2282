#pragma once
// The zip driver: a list of files that lie below one folder becomes a zip
// archive. The package export hands it the stored files of the exported
// records and XMLDB.XML.
#include "platform/zip/ZipWriter.h"

#include <QObject>
#include <QStringList>
#include <functional>

namespace vnk {

class cZip : public QObject {
    Q_OBJECT
public:
    explicit cZip(QObject* parent = nullptr);

    QString ZipFile() const { return m_zipFile; }
    void setZipFile(const QString& sFileName) { m_zipFile = sFileName; }
    // The folder the file specs are taken from.
    QString BasePath() const { return m_basePath; }
    void setBasePath(const QString& sBasePath) { m_basePath = sBasePath; }
    void setEncrypt(bool bState) { m_encrypt = bState; }
    void setAddComment(bool bState) { m_addComment = bState; }
    // Folder entries of their own for the folders met (off by default).
    void setStoreDirectories(bool bState) { m_storeDirectories = bState; }
    // Names with their folder part below BasePath; off: bare file names.
    void setStoreFolderNames(bool bState) { m_storeFolderNames = bState; }
    // A spec that names a folder takes the files of its whole tree.
    void setRecurseSubDirs(bool bState) { m_recurseSubDirs = bState; }

    void ClearFileSpecs() { m_fileSpecs.clear(); }
    // A file (or folder) below BasePath, or an absolute path.
    void AddFileSpec(const QString& sSpec) { m_fileSpecs << sSpec; }
    int FileSpecCount() const { return int(m_fileSpecs.size()); }

    // Writes the archive; the result tells whether it came about.
    ZipWriteResult Zip();

signals:
    // Asked before each member and while it is written; setting bCancel
    // stops the run.
    void Cancel(const QString& sMsg, bool& bCancel);
    void PasswordRequest(QString& sPassword, int lMaxPasswordLength, bool bConfirm, bool& bCancel);
    void CommentRequest(QString& sComment, bool& bCancel);
    // Once per member: lCount 1 and "  adding: " with the member's name.
    void Progress(int lCount, const QString& sMsg);
    // While the archive is written: the share of its bytes done, 0 to 1.
    void Share(double fraction);

private:
    QList<ZipMember> members() const;
    void addTree(const QString& folder, QList<ZipMember>& list) const;
    QString storedName(const QString& path) const;

    QString m_zipFile;
    QString m_basePath;
    bool m_encrypt = false;
    bool m_addComment = false;
    bool m_storeDirectories = false;
    bool m_storeFolderNames = false;
    bool m_recurseSubDirs = false;
    QStringList m_fileSpecs;
};

// What the export watches while the archive is written.
struct ZipHooks {
    std::function<void(const QString& message)> progress;
    std::function<void(double fraction)> share;
    std::function<bool()> stopRequested;
};

// The files `names` of `basePath` (bare names; a name whose file is not
// there, letter case aside, is left out) as the archive `archivePath`,
// every member under its bare file name.
ZipWriteResult ZipFiles(const QString& basePath, const QStringList& names, const QString& archivePath,
                        const ZipHooks& hooks = {});

} // namespace vnk
