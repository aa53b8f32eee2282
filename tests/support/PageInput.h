#pragma once
// Input a user gives a page: where an element of it lies, and text typed
// into the widget that holds the focus.
#include "platform/browser/WebBrowser.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The centre of the element the script expression `element` names, in the
// browser's coordinates.
inline QPoint centreOf(vnk::WebBrowser* b, const QString& element)
{
    const QJsonObject o = QJsonDocument::fromJson(
                              b->evaluate(QStringLiteral("(function(){var r=(%1).getBoundingClientRect();"
                                                         "return JSON.stringify({x:r.left+r.width/2,y:r.top+r.height/2});})()")
                                              .arg(element))
                                  .toString()
                                  .toUtf8())
                              .object();
    return QPoint(qRound(o["x"].toDouble()), qRound(o["y"].toDouble()));
}

// Text as a user types it into `w`: ASCII by keys, other characters as an
// input method commits them.
inline void keyInText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, c.toLatin1());
            continue;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(c));
        QApplication::sendEvent(w, &commit);
    }
}
