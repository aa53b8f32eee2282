#pragma once
// A small disk folder for the viewer's tests, laid out as the disk
// publication writes it: sysConfig.ini in GBK with CR LF lines, HELP/HELP.HTM,
// Database/database.mdb made from the staged template database, and stored
// files in Attachment/.
#include "platform/Database.h"

#include <QColor>
#include <QMap>
#include <QPair>
#include <QSize>
#include <QTemporaryDir>

struct RecordSpec {
    QString classId = QStringLiteral("01");
    QString title;
    QString content;
    QString author;
    QString others;
    QString source;
    QString keywords;
    QString idKey;
    QString timeEdit = QStringLiteral("2008-03-05 14:03:00");
};

// Every file of a folder with its SHA-256, and every folder: what the viewer
// must leave as it found it.
QMap<QString, QByteArray> folderChecksums(const QString& folder);

class DiskFixture {
public:
    explicit DiskFixture(const QString& name = QStringLiteral("Demo"));
    ~DiskFixture();

    QString folder() const { return m_folder; }
    // Makes the viewer read this folder (ZEPH_DISK_FOLDER).
    void useAsDiskFolder() const;

    // sysConfig.ini, [sysinfo] with the keys in order.
    void writeIni(const QList<QPair<QString, QString>>& keys, const QString& fileName = QStringLiteral("sysConfig.ini"));
    void writeFile(const QString& relativePath, const QByteArray& bytes);

    vnk::Database& db() { return m_db; }
    void addCategory(const QString& code, const QString& name, const QString& tmpPageId = {});
    qint64 addRecord(const RecordSpec& spec);
    void addTemplate(const QString& tmpId, const QString& code);
    // A picture of `size` in Attachment/ under a stored name; returns that name.
    QString addPicture(const QString& storedName, QSize size = QSize(40, 30), QColor color = Qt::red);
    // Closes the database: the viewer may open it now.
    void seal();

    QMap<QString, QByteArray> checksums() const { return folderChecksums(m_folder); }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    vnk::Database m_db;
};
