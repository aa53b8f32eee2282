#pragma once
// The real main window on a project "P" with a few categories, and the
// clicks the capture and import tests make on it.
#include "TestHome.h"
#include "app/mainwindow/frmMain.h"
#include "core/AppPaths.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "platform/Database.h"

#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace capturefixtures {

// A click where a user can click: on a control shown and enabled.
inline void click(QWidget* w)
{
    QVERIFY2(w->isVisible() && w->isEnabled(), qPrintable(w->objectName() + QStringLiteral(" cannot be clicked")));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A drag of `data` over `target` (the floating window's picture), dropped there.
inline void dropOn(QWidget* target, QMimeData* data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

inline void clickNode(QTreeWidget* tree, QTreeWidgetItem* node)
{
    QVERIFY(node);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

// With VNK_SHOT_DIR set, a picture of the window for a person to look at.
inline void shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("VNK_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

struct MainWindowFixture {
    TestHome home;
    std::unique_ptr<vnk::frmMain> w;
    // `categories`: the values of an INSERT into tblCategory (ClassID, Category).
    explicit MainWindowFixture(const QString& categories)
    {
        // Work folders of this test's own, apart from other programs'.
        QDir().mkpath(home.path() + QStringLiteral("/tmp"));
        qputenv("TMPDIR", (home.path() + QStringLiteral("/tmp")).toUtf8());
        home.createCurrentProject(QStringLiteral("P"));
        vnk::Database db;
        db.open(vnk::ProjectDatabaseFile(QStringLiteral("P")));
        db.execute(QStringLiteral("INSERT INTO tblCategory (ClassID, Category) VALUES ") + categories);
        db.close();
        vnk::SetDefaultConfig();
        vnk::SysSettings.LastProject = QStringLiteral("P");
        vnk::SysSettings.UserName = QStringLiteral("writer");
        w = std::make_unique<vnk::frmMain>();
        w->resize(1000, 700);
        w->Form_Load({});
        w->show();
        w->setEndProgram([] {});
    }
    // Every row of a query on the open project as "a|b|c".
    QStringList rows(const QString& sql) const
    {
        QStringList out;
        for (vnk::Recordset rs = vnk::CurrentDB.query(sql); !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.fieldCount(); ++i)
                cells << rs.field(i).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

} // namespace capturefixtures
