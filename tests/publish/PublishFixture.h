#pragma once
// A small project to publish: categories, records with pictures, and the
// stand-ins a publishing window needs (message boxes, the main window).
#include "TestDialogs.h"
#include "TestHome.h"
#include "core/AppPaths.h"
#include "core/ProjectDb.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "publish/ChmIndexEncoding.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QWidget>
#include <QtTest>

namespace publishtest {

using namespace vnk;

// Message boxes answered OK, or Yes to a question, when no answer is queued.
struct Boxes : MessageBoxes {
    Boxes() : MessageBoxes(vbYes) {}
};

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The index file's text, read in the encoding it is written in.
inline QString indexFileText(const QString& path)
{
    const QByteArray bytes = readFile(path);
    if (ChmIndexLocale() == QLatin1String("C.UTF-8"))
        return QString::fromUtf8(bytes);
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

// The project "书库": 01 文学 (three records, one with a picture) with the
// sub-category 0101 小说 (one record), 02 历史 without records, a record
// whose category row is missing (03), one in the transfer category and one
// in the recycle bin.
struct Project {
    TestHome home;
    QString name = QStringLiteral("书库");
    QString folder;
    QString picture = QStringLiteral("20240102030405123.gif");

    Project()
    {
        folder = home.createCurrentProject(name);
        Database db;
        if (!db.open(ProjectDatabaseFile(name)))
            return;
        for (const auto& [code, text] : QList<QPair<QString, QString>>{
                 {QStringLiteral("01"), QStringLiteral("文学")},
                 {QStringLiteral("0101"), QStringLiteral("小说")},
                 {QStringLiteral("02"), QStringLiteral("历史")}})
            db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES (?, ?)"), {code, text});
        record(db, QStringLiteral("20240101000000101"), QStringLiteral("01"), QStringLiteral("春晓"),
               QStringLiteral("<p>春眠不觉晓</p><img src=\"%1\">").arg(picture));
        record(db, QStringLiteral("20240101000000102"), QStringLiteral("01"), QStringLiteral("静夜思"),
               QStringLiteral("<p>床前明月光 Jn1;</p>"));
        record(db, QStringLiteral("20240101000000103"), QStringLiteral("01"), QStringLiteral("登鹳雀楼"),
               QStringLiteral("<p>白日依山尽</p>"));
        record(db, QStringLiteral("20240101000000104"), QStringLiteral("0101"), QStringLiteral("红楼梦"),
               QStringLiteral("<p>满纸荒唐言</p>"));
        record(db, QStringLiteral("20240101000000105"), QStringLiteral("03"), QStringLiteral("无分类"), QStringLiteral("x"));
        record(db, QStringLiteral("20240101000000198"), QStringLiteral("98"), QStringLiteral("中转"), QStringLiteral("x"));
        record(db, QStringLiteral("20240101000000199"), QStringLiteral("99"), QStringLiteral("已删除"), QStringLiteral("x"));
        // A GIF of one pixel.
        writeFile(ProjectAttachmentFolder(name) + QLatin1Char('/') + picture,
                  QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="));
    }

    static void record(Database& db, const QString& key, const QString& code, const QString& title,
                       const QString& content)
    {
        db.execute(QStringLiteral("INSERT INTO tblMain (IDKey, ClassID, Title, Content, Author, TimeCreate, TimeEdit) "
                                  "VALUES (?, ?, ?, ?, '作者', '2024-01-01 08:00:00', '2024-01-02 09:30:00')"),
                   {key, code, title, content});
    }

    // The names in the project folder: what a job left behind shows here.
    QStringList projectFolderEntries() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
};

// Typed at the caret, character by character (any character, not only
// ASCII; a line feed is the Return key).
inline void appendText(QWidget* box, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
        const QString one = text.mid(i, n);
        if (one == QLatin1String("\n"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, one, Qt::NoModifier);
        i += n - 1;
    }
}

// Real key presses into a text box: the old text selected and deleted, then
// the new one.
inline void typeText(QWidget* box, const QString& text)
{
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    appendText(box, text);
}

inline void clickOn(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// With VNK_SHOT_DIR set, the tests leave pictures of the windows there.
inline void shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VNK_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The main window as the publishing windows see it: a window they disable
// while they are open.
struct MainWindowStandIn : QWidget {
    MainWindowStandIn()
    {
        resize(400, 300);
        show();
    }
};

} // namespace publishtest
