// Long bodies in the editor of the main window: the source view of a long
// body opens in the program's own text box and takes keys there, and what is
// typed in it is the body the editing surface, the save and the question on
// leaving see; a paste of many short lines of text lands whole, and one
// stopped on its way leaves the body as it was.
#include "RecordWindow.h"

#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>

static const QString kSaved = QStringLiteral(" 修改记录已经保存 ");

class TestLongBodies : public QObject {
    Q_OBJECT

    // A body past the length at which the editor lays it out in runs.
    static QString longBody()
    {
        QString html;
        for (int i = 0; html.size() < 300000; ++i)
            html += QStringLiteral("<p>第%1段：知识管理 knowledge base 的正文，带有<b>粗体</b>。</p>\n").arg(i);
        return html;
    }
    static QPlainTextEdit* sourceBox(Fixture& f) { return f.w->WebBrowser2->findChild<QPlainTextEdit*>("txtSource"); }
    static bool sourceOpen(Fixture& f)
    {
        QPlainTextEdit* box = sourceBox(f);
        return box && box->isVisible() && !box->isReadOnly() && !box->document()->isEmpty();
    }
    // A real click on the editor page's 源码 button.
    static void clickSourceButton(Fixture& f)
    {
        WebBrowser* editor = f.w->WebBrowser2;
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, "document.querySelector('.cke_button__source')"));
    }
    // 源码, then `text` typed at the end of the source in the box that has the keyboard.
    static void typeAtSourceEnd(Fixture& f, const QString& text)
    {
        QPlainTextEdit* box = sourceBox(f);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(box), kWait);
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        typeText(box, text);
        QTRY_VERIFY_WITH_TIMEOUT(box->toPlainText().endsWith(text), kWait);
    }
    // `count` lines of plain text on the clipboard, each numbered by `head`.
    static QStringList linesOnClipboard(const QString& head, int count)
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << head.arg(i, 5, 10, QLatin1Char('0')) + QString(90, QChar(0x5B57));
        auto* data = new QMimeData;
        data->setText(lines.join(QLatin1Char('\n')));
        QGuiApplication::clipboard()->setMimeData(data);
        return lines;
    }
    static QString pageSays(Fixture& f, const char* script) { return f.w->WebBrowser2->evaluate(QLatin1String(script)).toString(); }
    // What the window shows at `point` of the editor over the page: a widget
    // of the program's own, or none.
    static QWidget* shownOverPage(Fixture& f, const QPoint& point)
    {
        WebBrowser* editor = f.w->WebBrowser2;
        QWidget* shown = editor->childAt(point);
        if (!shown || shown == editor->focusProxy() || editor->focusProxy()->isAncestorOf(shown) || !shown->isVisible())
            return nullptr;
        while (shown->parentWidget() != editor)
            shown = shown->parentWidget();
        return shown;
    }
    // "前" typed at the end of the body, then Ctrl+V: the wait shown over
    // the editing surface as the key is taken (none: null); the body
    // before the paste.
    static void pasteAfterTyping(Fixture& f, QString* before, QWidget** sign)
    {
        WebBrowser* editor = f.w->WebBrowser2;
        f.typeIntoBody(QStringLiteral("前"));
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("第二篇前")), kWait);
        *before = f.body();
        const QPoint surface = centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')");
        QTest::keyClick(editor->focusProxy(), Qt::Key_V, Qt::ControlModifier);
        *sign = shownOverPage(f, surface);
    }
    // The wait's 取消 clicked, or Esc pressed: the wait gone, the body as
    // it was before the paste, the user told so.
    static void stopPaste(Fixture& f, QWidget* sign, bool byButton, const QString& before)
    {
        auto* stop = sign->findChild<QPushButton*>();
        QVERIFY(stop && stop->isVisible());
        QCOMPARE(stop->text(), QStringLiteral("取消"));
        if (byButton)
            QTest::mouseClick(stop, Qt::LeftButton);
        else
            QTest::keyClick(f.w->WebBrowser2->focusProxy(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!sign->isVisible(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(pageSays(f, "getComputedStyle(document.getElementById('vnkLoading')).display"),
                                  QStringLiteral("none"), kWait);
        QCOMPARE(pageSays(f, "getComputedStyle(document.getElementById('vnkNotice')).display"), QStringLiteral("block"));
        QCOMPARE(pageSays(f, "document.getElementById('vnkNotice').textContent"), QStringLiteral("已取消粘贴，正文没有改变。"));
        QCOMPARE(f.body(), before);
    }

private slots:
    // 源码 on a long record: the source opens in a text box over the editing
    // surface (the page's button down, its surface taking nothing), keys
    // typed go into it, and 源码 again brings the body back into the
    // editing surface with the edit, which the save stores.
    void theSourceOfALongBodyTakesKeysAndComesBack()
    {
        Fixture f;
        const QString body = longBody();
        CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {body, f.first});
        f.editListedRecord(f.first);
        WebBrowser* editor = f.w->WebBrowser2;
        clickSourceButton(f);
        QTRY_VERIFY_WITH_TIMEOUT(sourceOpen(f), kWait);
        QPlainTextEdit* box = sourceBox(f);
        QCOMPARE(box->toPlainText(), body);
        // Over the editing surface, below the page's tool bar and boxes.
        const QPoint surface = centreOf(editor, "document.querySelector('.cke_contents')");
        QVERIFY(box->geometry().contains(surface));
        QVERIFY(box->geometry().top() >= centreOf(editor, "document.getElementById('others')").y());
        QCOMPARE(editor->evaluate("CKEDITOR.instances.editorArea.mode").toString(), QStringLiteral("wysiwyg"));
        // The page's 源码 down, its other buttons off: nothing changes the surface under the box.
        QTRY_VERIFY_WITH_TIMEOUT(
            editor->evaluate("document.querySelector('.cke_button__source').classList.contains('cke_button_on')").toBool(), kWait);
        QVERIFY(editor->evaluate("document.querySelector('.cke_button__bold').classList.contains('cke_button_disabled')").toBool());

        typeAtSourceEnd(f, QStringLiteral("<p>SRC源码末段</p>"));
        // Typed at the start too: the edit is anywhere in the text.
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        typeText(box, QStringLiteral("<h1>head</h1>"));
        const QString typed = box->toPlainText();

        clickSourceButton(f);
        QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
        // 源码 again once it is back: the source as typed, not as loaded.
        clickSourceButton(f);
        QTRY_VERIFY_WITH_TIMEOUT(sourceOpen(f), kWait);
        QCOMPARE(box->toPlainText(), typed);
        clickSourceButton(f);
        QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()").toBool(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->evaluate("CKEDITOR.instances.editorArea.readOnly").toBool(), kWait);
        QVERIFY(editor->evaluate("document.querySelector('.cke_button__source').classList.contains('cke_button_off')").toBool());
        QVERIFY(editor->evaluate("document.querySelector('.cke_button__bold').classList.contains('cke_button_off')").toBool());
        QVERIFY(f.body().contains(QStringLiteral("SRC源码末段")));
        QVERIFY(f.body().startsWith(QStringLiteral("<h1>head</h1>")));
        QCOMPARE(pageSays(f, "getComputedStyle(document.getElementById('vnkLoading')).display"), QStringLiteral("none"));

        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        const QString saved = f.field(f.first, "Content");
        QVERIFY2(saved.startsWith(QStringLiteral("<h1>head</h1>")), qPrintable(saved.left(200)));
        QVERIFY2(saved.trimmed().endsWith(QStringLiteral("<p>SRC源码末段</p>")), qPrintable(saved.right(200)));
        QCOMPARE(saved.count(QStringLiteral("段：知识管理")), body.count(QStringLiteral("段：知识管理")));
        // 源码 again: the source as saved.
        clickSourceButton(f);
        QTRY_VERIFY_WITH_TIMEOUT(sourceOpen(f), kWait);
        QCOMPARE(box->toPlainText(), saved);
    }

    // Typed into the editing surface of a long record, then 源码: the
    // source holds what was typed, not the body as it was loaded.
    void theSourceShowsWhatWasTypedInTheSurface()
    {
        Fixture f;
        CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {longBody(), f.first});
        f.editListedRecord(f.first);
        WebBrowser* editor = f.w->WebBrowser2;
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {}, centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')"));
        QTest::keyClick(editor->focusProxy(), Qt::Key_Home, Qt::ControlModifier);
        typeText(editor->focusProxy(), QStringLiteral("面上所打"));
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("面上所打")), kWait);
        clickSourceButton(f);
        QTRY_VERIFY_WITH_TIMEOUT(sourceOpen(f), kWait);
        QVERIFY(sourceBox(f)->toPlainText().contains(QStringLiteral("面上所打")));
    }

    // What is typed in the source is the body while the source view stays:
    // a save stores it; leaving the record asks about a later edit, and No
    // leaves the record as saved, the view closed.
    void whatIsTypedInTheSourceIsSavedAndAskedAbout()
    {
        Fixture f;
        const QString body = longBody();
        CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {body, f.first});
        f.editListedRecord(f.first);
        clickSourceButton(f);
        QTRY_VERIFY_WITH_TIMEOUT(sourceOpen(f), kWait);
        QPlainTextEdit* box = sourceBox(f);
        QVERIFY(!f.w->recordPane->hasUnsavedChanges());

        typeAtSourceEnd(f, QStringLiteral("<p>first edit</p>"));
        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        QVERIFY(f.field(f.first, "Content").endsWith(QStringLiteral("<p>first edit</p>")));
        QVERIFY(box->isVisible());
        QVERIFY(!f.w->recordPane->hasUnsavedChanges());

        // Typed on in the box after the save, then another record: asked.
        box->setFocus();
        typeAtSourceEnd(f, QStringLiteral("<p>second edit</p>"));
        QStringList asked;
        f.answer = [&](const QString& prompt) {
            asked << prompt;
            return int(vbNo);
        };
        f.messages.clear();
        f.clickRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(f.w->WebBrowser2->elementValue("title"), QStringLiteral("第二篇"), kWait);
        QCOMPARE(asked, QStringList{kLeaveQuestion});
        QVERIFY(!box->isVisible());
        const QString saved = f.field(f.first, "Content");
        QVERIFY(saved.endsWith(QStringLiteral("<p>first edit</p>")));
        QVERIFY(!saved.contains(QStringLiteral("second edit")));
    }

    // Plain text of many short lines pasted into a long record: a wait shown
    // while it goes in, then every line in the editor, at the caret, and in
    // the stored record after the save.
    void aPasteOfManyShortLinesLandsWhole()
    {
        Fixture f;
        f.editListedRecord(f.second);
        WebBrowser* editor = f.w->WebBrowser2;
        QVERIFY(f.watchVeil());
        const QStringList lines = linesOnClipboard(QStringLiteral("行%1："), 4000);

        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {}, centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')"));
        QTest::keyClick(editor->focusProxy(), Qt::Key_End, Qt::ControlModifier);
        typeText(editor->focusProxy(), QStringLiteral("前"));
        QTest::keyClick(editor->focusProxy(), Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(lines.last()), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(pageSays(f, "getComputedStyle(document.getElementById('vnkLoading')).display"),
                                  QStringLiteral("none"), kWait);
        QVERIFY(f.veilShowed(QStringLiteral("正在粘贴，请稍候……")));
        // Typed after it lands after it.
        typeText(editor->focusProxy(), QStringLiteral("后"));
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(lines.last() + QStringLiteral("后")), kWait);

        f.messages.clear();
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kSaved), kWait);
        // In the record's paragraph, after what it held, a line break a
        // line; nothing lost, nothing doubled (the editor writes a line end
        // after each break).
        const QString saved = f.field(f.second, "Content").remove(QLatin1Char('\n')).trimmed();
        const QString expected = QStringLiteral("<p>第二篇前") + lines.join(QStringLiteral("<br />")) + QStringLiteral("后</p>");
        QVERIFY2(saved == expected, qPrintable(saved.left(200) + QStringLiteral(" … ") + saved.right(200)));
    }

    // 新建, a click into the empty body (below its line, where the body
    // ends), a key and Ctrl+V, three times: every key and paste lands, long
    // or short. With the surface still holding the keyboard from the paste
    // before, such a click left the caret outside the body: keys went
    // nowhere, and a paste of plain text too.
    void aPasteLandsInEachNewRecord()
    {
        Fixture f;
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        WebBrowser* editor = f.w->WebBrowser2;
        // The question on leaving a pasted record: not saved.
        f.answer = [](const QString&) { return int(vbNo); };
        const int counts[] = {4000, 1, 4000};
        for (int round = 0; round < 3; ++round) {
            const QStringList lines = linesOnClipboard(QStringLiteral("第%1次：").arg(round) + QStringLiteral("%1"), counts[round]);
            f.w->menus.Edit_CreateNew->trigger();
            QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 3 + round, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(editor->evaluate("vnkBodyLoaded()&&!CKEDITOR.instances.editorArea.readOnly").toBool(), kWait);
            QCOMPARE(f.body(), QString());
            QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                              centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')"));
            typeText(editor->focusProxy(), QStringLiteral("a"));
            QTRY_COMPARE_WITH_TIMEOUT(f.body().trimmed(), QStringLiteral("<p>a</p>"), kWait);
            const QPoint surface = centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')");
            QTest::keyClick(editor->focusProxy(), Qt::Key_V, Qt::ControlModifier);
            // A wait for the long pastes only; gone once the paste is in.
            QCOMPARE(!!shownOverPage(f, surface), counts[round] > 1);
            QTRY_VERIFY2_WITH_TIMEOUT(f.body().contains(lines.last()), qPrintable(QStringLiteral("paste %1").arg(round)), kWait);
            QVERIFY(f.body().contains(QStringLiteral("a") + lines.first()));
            QTRY_COMPARE_WITH_TIMEOUT(pageSays(f, "getComputedStyle(document.getElementById('vnkLoading')).display"),
                                      QStringLiteral("none"), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(!shownOverPage(f, surface), kWait);
        }
    }

    // A paste of megabytes of lines: its wait shows at the key, over the
    // editing surface, before the page has even read the clipboard (the
    // program's own, as the page's comes late on a busy machine). Stopped
    // while it goes in, by the wait's 取消 (at once, or once the page makes
    // the paste ready) or by Esc: the body as it was before the paste, the
    // user told so, and the surface takes keys again where the caret was.
    // The same paste again then lands whole, and the wait goes with it.
    void aLongPasteStopsWithTheBodyAsItWas_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("取消") << true << false;
        QTest::newRow("取消 at once") << true << true;
        QTest::newRow("Esc") << false << false;
    }
    void aLongPasteStopsWithTheBodyAsItWas()
    {
        QFETCH(bool, byButton);
        QFETCH(bool, atOnce);
        Fixture f;
        f.editListedRecord(f.second);
        WebBrowser* editor = f.w->WebBrowser2;
        const QStringList lines = linesOnClipboard(QStringLiteral("止%1："), 50000);

        QString before;
        // The wait over the surface as the key is taken.
        QWidget* sign = nullptr;
        pasteAfterTyping(f, &before, &sign);
        QVERIFY(sign);
        auto* word = sign->findChild<QLabel*>();
        QVERIFY(word && word->isVisible());
        QCOMPARE(word->text(), QStringLiteral("正在粘贴，请稍候……"));
        testShot(f.w.get(), "paste-wait");
        if (!atOnce)
            QTRY_COMPARE_WITH_TIMEOUT(pageSays(f, "getComputedStyle(document.getElementById('vnkLoading')).display"),
                                      QStringLiteral("flex"), kWait);
        stopPaste(f, sign, byButton, before);
        if (QTest::currentTestFailed())
            return;

        // Typed after the stop: at the caret, as before the paste.
        f.typeIntoBody(QStringLiteral("后"));
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("第二篇前后")), kWait);
        QCOMPARE(pageSays(f, "getComputedStyle(document.getElementById('vnkNotice')).display"), QStringLiteral("none"));

        QTest::keyClick(editor->focusProxy(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(sign->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(lines.last()), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(pageSays(f, "getComputedStyle(document.getElementById('vnkLoading')).display"),
                                  QStringLiteral("none"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!sign->isVisible(), kWait);
        const QString whole = f.body().remove(QLatin1Char('\n'));
        QVERIFY2(whole.contains(QStringLiteral("第二篇前后") + lines.join(QStringLiteral("<br />")) + QStringLiteral("</p>")),
                 qPrintable(whole.left(200)));
    }

    // A paste of one line of 5 MB, without a line break (alone, or as the
    // second paragraph): its wait stops by Esc or 取消 as a paste of many
    // lines does, the body as it was, the user told so, the surface taking
    // keys again; saved then, the row is the body typed. Pasted again it
    // lands whole within the wait, its characters as they were (those the
    // HTML writes as entities, those of two UTF-16 units), and the save
    // stores the line so.
    void aLongLinePasteStopsWithTheBodyAsItWas_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<QString>("head");
        QTest::newRow("取消") << true << QString();
        QTest::newRow("Esc") << false << QString();
        QTest::newRow("Esc, a paragraph") << false << QStringLiteral("第一段\n\n");
    }
    void aLongLinePasteStopsWithTheBodyAsItWas()
    {
        QFETCH(bool, byButton);
        QFETCH(QString, head);
        Fixture f;
        f.editListedRecord(f.second);
        WebBrowser* editor = f.w->WebBrowser2;
        QString line;
        for (int i = 0; line.size() * 3 < 5 * 1024 * 1024; ++i)
            line += QStringLiteral("知识%1 knowledge & <base> \U0001F600 的正文，").arg(i);
        line += QStringLiteral("一行之末");
        auto* data = new QMimeData;
        data->setText(head + line);
        QGuiApplication::clipboard()->setMimeData(data);

        QString before;
        QWidget* sign = nullptr;
        pasteAfterTyping(f, &before, &sign);
        QVERIFY(sign);
        // As soon as the wait shows: the paste is made ready within a
        // fraction of a second now, sooner than a look at the page's veil.
        stopPaste(f, sign, byButton, before);
        if (QTest::currentTestFailed())
            return;

        f.typeIntoBody(QStringLiteral("后"));
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("第二篇前后")), kWait);
        f.pressSave();
        QTRY_COMPARE_WITH_TIMEOUT(f.field(f.second, "Content"), f.body(), kWait);

        QTest::keyClick(editor->focusProxy(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(sign->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(f.body().contains(QStringLiteral("一行之末")), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!sign->isVisible(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(pageSays(f, "getComputedStyle(document.getElementById('vnkLoading')).display"),
                                  QStringLiteral("none"), kWait);
        f.pressSave();
        const QString stored = (head.isEmpty() ? QStringLiteral("第二篇前后") : QStringLiteral("<p>第一段</p><p>"))
                               + line.toHtmlEscaped() + QStringLiteral("</p>");
        QTRY_VERIFY_WITH_TIMEOUT(f.field(f.second, "Content").remove(QLatin1Char('\n')).contains(stored), kWait);
        QCOMPARE(f.field(f.second, "Content"), f.body());
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestLongBodies test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_longbodies.moc"
