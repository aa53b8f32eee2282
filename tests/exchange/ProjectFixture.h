/*
 * A test project under the test home: the constructor makes it current, notes its attachment
 * folder and opens its database, and the helpers then insert categories, records and attachment
 * rows into it and read results back. Attachment bytes are written into the attachment folder.
 * Each insert is checked with QVERIFY, so a refused row marks the calling test failed.
 */
#pragma once
// A project of the test's program folder, filled row by row.
#include "TestFiles.h"
#include "TestHome.h"
#include "core/AppPaths.h"
#include "platform/Database.h"

#include <QVariantMap>
#include <memory>

struct ProjectFixture {
    QString name;
    QString folder;
    QString attachments;
    std::unique_ptr<vnk::Database> db = std::make_unique<vnk::Database>();

    ProjectFixture(TestHome& home, const QString& projectName)
        : name(projectName)
    {
        folder = home.createCurrentProject(projectName);
        attachments = vnk::ProjectAttachmentFolder(projectName);
        db->open(vnk::ProjectDatabaseFile(projectName));
    }

    void category(const QString& code, const QString& title, const QString& page = {}, const QString& content = {})
    {
        QVERIFY(db->execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category, TmpPageID, TmpContentID) VALUES (?,?,?,?)"),
                            {code, title, page, content}));
    }

    // A record with the fields given; the others as a new record has them.
    void record(const QVariantMap& fields)
    {
        // Defaults for a new record; any key given in `fields` replaces its default. For example,
        // {Title: "x"} keeps both times and BookMark but stores Title "x".
        QVariantMap f{{QStringLiteral("Title"), QStringLiteral("记录")},
                      {QStringLiteral("TimeCreate"), QStringLiteral("2024-01-02 03:04:05")},
                      {QStringLiteral("TimeEdit"), QStringLiteral("2024-01-02 03:04:05")},
                      {QStringLiteral("BookMark"), 0}};
        for (auto it = fields.begin(); it != fields.end(); ++it)
            f.insert(it.key(), it.value());
        QStringList names, marks;
        QVariantList values;
        // QVariantMap walks its keys in sorted order, so the column names, the placeholders and
        // the values stay paired position by position.
        for (auto it = f.begin(); it != f.end(); ++it) {
            names << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        QVERIFY(db->execute(QStringLiteral("INSERT INTO tblMain (%1) VALUES (%2)").arg(names.join(','), marks.join(',')), values));
    }

    void attachment(const QString& key, const QString& fileName, const QString& title, const QByteArray& bytes = "file")
    {
        // FileSize, FileType and FileTime are fixed, whatever `bytes` holds; FilePath is built
        // from the title.
        QVERIFY(db->execute(QStringLiteral("INSERT INTO tblAttachment (ForeignKey, FileName, FileTitle, FileSize, FileType,"
                                           " FileTime, FilePath) VALUES (?,?,?,'4字节','JPG','2024-01-02 03:04:05',?)"),
                            {key, fileName, title, QStringLiteral("/home/user/") + title}));
        // Passing a null QByteArray adds the row with no file on disk, while the default "file"
        // writes four bytes.
        if (!bytes.isNull())
            storeFile(fileName, bytes);
    }

    void storeFile(const QString& fileName, const QByteArray& bytes) { writeFile(attachments + QLatin1Char('/') + fileName, bytes); }

    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return db->scalar(sql, params); }

    // Every row of a query as "a|b|c" lines.
    QStringList rows(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        // Each cell goes through toString, so a NULL cell becomes an empty string between the
        // bars.
        for (vnk::Recordset rs = db->query(sql, params); !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << rs.field(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};
