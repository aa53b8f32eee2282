// What the main window shows of the record being edited: the editor's undo
// button, the list's highlight after a save that failed on the way to
// another record, the editor under a job's hold, and a record stored as a
// whole page with colours on its body.
#include "RecordWindow.h"
#include "../capturemain/MainWindowFixture.h"
#include "capture/CaptureCommands.h"
#include "capture/CaptureText.h"
#include "capture/frmFloatWindow.h"
#include "capture/frmSaveOptions.h"
#include "controls/commandbutton/CommandButton.h"
#include "SmallFileSystem.h"
#include "TestDialogs.h"
#include "core/ProjectDb.h"
#include "platform/MainHold.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMimeData>
#include <QPushButton>

namespace {

// Whether the editor's tool-bar button `name` (undo, bold, …) is shown disabled.
bool buttonDisabled(WebBrowser* editor, const QString& name)
{
    return editor
        ->evaluate(QStringLiteral("(function(){var b=document.querySelector('.cke_button__%1');"
                                  "return !b||b.getAttribute('aria-disabled')=='true'"
                                  "&&b.classList.contains('cke_button_disabled');})()")
                       .arg(name))
        .toBool();
}

void clickButton(WebBrowser* editor, const QString& name)
{
    QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                      centreOf(editor, QStringLiteral("document.querySelector('.cke_button__%1')").arg(name)));
}

// The colour shown at `element`'s centre in the widget's picture.
QColor colourAt(WebBrowser* browser, const QString& element)
{
    const QImage shot = browser->grab().toImage();
    const QPoint at = centreOf(browser, element) * shot.devicePixelRatio();
    return shot.rect().contains(at) ? shot.pixelColor(at) : QColor();
}

// The darkest grey and the strongest colour a widget shows.
struct Tones {
    int darkest = 255;
    int mostColour = 0;
    // As pale and as grey as `rest`, a disabled control of the window.
    bool heldLike(const Tones& rest) const { return darkest >= rest.darkest - 25 && mostColour <= 40; }
    QString text() const { return QStringLiteral("darkest %1, colour %2").arg(darkest).arg(mostColour); }
};

Tones tonesOf(QWidget* w)
{
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    Tones t;
    for (int y = 0; y < shot.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = QColor::fromRgb(line[x]);
            t.darkest = std::min(t.darkest, qGray(line[x]));
            t.mostColour = std::max(t.mostColour, c.saturation() * c.value() / 255);
        }
    }
    return t;
}

} // namespace

class TestEditorShows : public QObject {
    Q_OBJECT

private slots:
    // Undo is off while there is nothing to undo: right after a record is
    // loaded, and again after another one is; it takes back what was
    // typed, and never the load itself.
    void undoStartsAtTheLoadedRecord()
    {
        Fixture f;
        WebBrowser* editor = f.w->WebBrowser2;
        f.editListedRecord(f.first);
        QTRY_VERIFY_WITH_TIMEOUT(buttonDisabled(editor, "undo"), kWait);
        const QString loaded = f.body();
        clickButton(editor, "undo");
        QCOMPARE(f.body(), loaded);

        // Keys as typed (undo steps are taken at key strokes).
        f.typeIntoBody(QStringLiteral("typo"));
        QTRY_VERIFY_WITH_TIMEOUT(!buttonDisabled(editor, "undo"), kWait);
        clickButton(editor, "undo");
        QTRY_VERIFY_WITH_TIMEOUT(!f.body().contains(QStringLiteral("typo")), kWait);
        QVERIFY(f.body().contains(QStringLiteral("第一篇的正文")));

        // Typed and saved: undo stays on for what was typed. The next
        // record loads with nothing to undo, by the button or by Ctrl+Z.
        f.typeMoreIntoBody(QStringLiteral("kept"));
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(" 修改记录已经保存 "), kWait);
        QVERIFY(!buttonDisabled(editor, "undo"));
        f.editRecord(f.second);
        QVERIFY(buttonDisabled(editor, "undo"));
        clickButton(editor, "undo");
        QTest::mouseClick(editor->focusProxy(), Qt::LeftButton, {},
                          centreOf(editor, "document.querySelector('.cke_wysiwyg_frame')"));
        QTest::keyClick(editor->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(f.body().contains(QStringLiteral("第二篇")));
        QVERIFY(!f.body().contains(QStringLiteral("第一篇")));
        QVERIFY(buttonDisabled(editor, "undo"));
        QVERIFY(f.field(f.first, "Content").contains(QStringLiteral("kept")));
    }

    // The save at the leave question fails (the disk is full, or read-only):
    // the editor keeps the record with what was typed, and the list marks
    // that record, not the one clicked; when another category is listed
    // meanwhile, it marks none.
    void aFailedSaveOnLeavingKeepsTheListOnTheEditedRecord_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("otherCategory");
        QTest::newRow("full, click") << false << false << false;
        QTest::newRow("read-only, click") << true << false << false;
        QTest::newRow("full, key") << false << true << false;
        QTest::newRow("another category listed") << true << false << true;
    }
    void aFailedSaveOnLeavingKeepsTheListOnTheEditedRecord()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, byKey);
        QFETCH(bool, otherCategory);
        Fixture f;
        QVERIFY(CurrentDB.execute("INSERT INTO tblMain (IDKey, ClassID, Title, Content, TimeEdit) VALUES "
                                  "('20260101000000103','98','中转的一篇','<p>中转</p>','2026-01-03 00:00:00')"));
        const qint64 parked = CurrentDB.scalar("SELECT ID FROM tblMain WHERE ClassID = '98'").toLongLong();
        CloseAllDB();
        SmallFolder small(DBPath, 0, readOnly ? SmallFileSystem::ReadOnly : SmallFileSystem::Writable);
        if (!small.ok())
            QSKIP(qPrintable(small.why()));
        QVERIFY2(Load_DB(), qPrintable(LoadDbError()));
        const QString stored = f.field(f.first, "Content");

        f.editListedRecord(f.first);
        RecordList* list = f.w->ListView;
        if (otherCategory) {
            // The editor stays on its record while the list shows another category.
            f.clickNode("D");
            QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(), 1, kWait);
        }
        f.typeIntoBody(QStringLiteral("存不下的一句"));
        const qint64 target = otherCategory ? parked : f.second;
        {
            // The boxes as the user meets them, answered at the keyboard:
            // Return takes 是 at the question, then closes the message.
            RealMessageBoxes boxes;
            if (byKey) {
                // On the record's own row first, which leaves nothing.
                f.clickRecord(f.first);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            } else {
                f.clickRecord(target);
            }
            QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 2, kWait);
            QCOMPARE(boxes.texts[0], kLeaveQuestion);
            QVERIFY2(boxes.texts[1].startsWith(QStringLiteral("记录没有保存")), qPrintable(boxes.texts[1]));
        }
        setMsgBoxHandler([&f](const MsgBoxRequest& r) {
            f.messages << r.prompt;
            return (r.style & 7) == vbOKOnly ? int(vbOK) : f.answer(r.prompt);
        });

        const QString edited = QStringLiteral("ID%1").arg(f.first);
        const QModelIndexList marked = list->selectionModel()->selectedRows();
        if (otherCategory) {
            QVERIFY(marked.isEmpty());
            QVERIFY(list->currentKey() != QStringLiteral("ID%1").arg(parked));
        } else {
            QCOMPARE(list->currentKey(), edited);
            QCOMPARE(marked.size(), 1);
            QCOMPARE(marked.first().row(), list->rowOfKey(edited));
        }
        QCOMPARE(f.w->WebBrowser2->elementValue("title"), QStringLiteral("第一篇"));
        QVERIFY(f.body().contains(QStringLiteral("存不下的一句")));
        QCOMPARE(f.field(f.first, "Content"), stored);
        QCOMPARE(SysSettings.LastItem, QString::number(f.first));

        // Asked again on the next try, and Cancel stays as well.
        f.messages.clear();
        f.answer = [](const QString&) { return int(vbCancel); };
        f.clickRecord(target);
        QCOMPARE(f.messages, QStringList{kLeaveQuestion});
        QCOMPARE(list->selectionModel()->selectedRows().size(), otherCategory ? 0 : 1);
        QCOMPARE(f.w->WebBrowser2->elementValue("title"), QStringLiteral("第一篇"));
    }

    // A job beside the window holds it: the editor, its surface and tool
    // bar included, looks held as the rest of the window does (grey, its
    // text and icons as pale as a disabled list's), and live again after.
    void theEditorLooksHeldUnderAJob()
    {
        Fixture f;
        WebBrowser* editor = f.w->WebBrowser2;
        f.editListedRecord(f.first);
        // The link in the body and the check marks by the boxes are blue.
        const Tones live = tonesOf(editor);
        QVERIFY2(live.darkest < 80 && live.mostColour > 100, qPrintable(live.text()));
        {
            Hold job(f.w.get(), MainHold::Job{QStringLiteral("导出电子书"), [] {}});
            QTRY_VERIFY_WITH_TIMEOUT(!f.w->isEnabled(), kWait);
            const Tones rest = tonesOf(f.w->ListView);
            QTRY_VERIFY2_WITH_TIMEOUT(tonesOf(editor).heldLike(rest), qPrintable(tonesOf(editor).text() + " / " + rest.text()),
                                      kWait);
            testShot(f.w.get(), "editor-held");
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.w->isEnabled(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(tonesOf(editor).darkest < 80 && tonesOf(editor).mostColour > 100, kWait);
        f.typeIntoBody(QStringLiteral("放开后"));
    }

    // A record stored as a whole page, with colours on its body: the record
    // page shows them on the record's own block (the title strip and the
    // footer keep theirs), and an edit and a save keep them.
    void aWholePageKeepsItsBodyColoursToItself()
    {
        Fixture f;
        const QString page = QStringLiteral(
            "<html><head><title>别处的页</title></head>"
            "<body bgcolor=\"#ffcc00\" style=\"background:#ffcc00; color:#0000ff\"><p>整页的正文</p></body></html>");
        QVERIFY(CurrentDB.execute("UPDATE tblMain SET Content = ? WHERE ID = ?", {page, f.second}));
        WebBrowser* view = f.w->WebBrowser1;
        const auto style = [view](const QString& element, const char* property) {
            return view
                ->evaluate(QStringLiteral("(function(){var e=%1;return e?getComputedStyle(e)['%2']:'none';})()")
                               .arg(element, QLatin1String(property)))
                .toString();
        };
        const QString amber = QStringLiteral("rgb(255, 204, 0)");
        const QString blue = QStringLiteral("rgb(0, 0, 255)");
        const QString block = QStringLiteral("document.evaluate(\"//*[@id='iContent']//p[contains(.,'整页的正文')]\","
                                             "document,null,9,null).singleNodeValue");
        const auto shownScoped = [&] {
            QTRY_COMPARE_WITH_TIMEOUT(style(block + ".parentElement", "backgroundColor"), amber, kWait);
            QCOMPARE(style(block, "color"), blue);
            QVERIFY(style("document.body", "backgroundColor") != amber);
            QVERIFY(style("document.getElementById('iTitle')", "backgroundColor") != amber);
            QVERIFY(style("document.getElementById('iCreator')", "color") != blue);
            QVERIFY(colourAt(view, "document.getElementById('iTitle')") != QColor(255, 204, 0));
            QVERIFY(colourAt(view, "document.getElementById('iCreator')") != QColor(255, 204, 0));
        };
        f.clickNode("C01");
        QTRY_COMPARE_WITH_TIMEOUT(f.w->ListView->rowCount(), 2, kWait);
        f.clickRecord(f.second);
        shownScoped();
        if (QTest::currentTestFailed())
            return;
        testShot(view, "whole-page-shown");

        // The editing surface shows the colours on the body's block too, and
        // a save after an edit keeps them.
        f.editRecord(f.second);
        QTRY_COMPARE_WITH_TIMEOUT(
            f.w->WebBrowser2->evaluate("(function(){var p=CKEDITOR.instances.editorArea.editable().$.querySelector('p');"
                                       "return p?getComputedStyle(p.parentElement).backgroundColor:'';})()")
                .toString(),
            amber, kWait);
        f.typeIntoBody(QStringLiteral("又改了"));
        f.pressSave();
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(" 修改记录已经保存 "), kWait);
        const QString content = f.field(f.second, "Content");
        QVERIFY2(content.contains(QStringLiteral("又改了")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("background:#ffcc00")) && content.contains(QStringLiteral("color:#0000ff")),
                 qPrintable(content));
        for (const char* tag : {"<body", "<title", "<html"})
            QVERIFY2(!content.contains(QLatin1String(tag), Qt::CaseInsensitive), qPrintable(content));

        f.w->Toolbar->button(4)->click();
        QTRY_VERIFY_WITH_TIMEOUT(view->evaluate("document.getElementById('iContent').textContent").toString().contains(
                                     QStringLiteral("又改了")),
                                 kWait);
        shownScoped();
        // The page's head (its title) shows nowhere in the record.
        QVERIFY(!view->evaluate("document.getElementById('iContent').innerText").toString().contains(QStringLiteral("别处的页")));
    }

    // A capture appended (追加) to the record the editor holds with typing
    // not yet saved: the editor's question comes first. 是 stores the
    // typing and appends after it, 否 appends to the body as stored, 取消
    // appends nothing and leaves the save dialog and the typing.
    void anAppendToTheRecordBeingEdited_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(vbYes);
        QTest::newRow("no") << int(vbNo);
        QTest::newRow("cancel") << int(vbCancel);
    }
    void anAppendToTheRecordBeingEdited()
    {
        QFETCH(int, answer);
        Fixture f;
        f.answer = [answer](const QString& prompt) { return prompt == kLeaveQuestion ? answer : int(vbOK); };
        f.editListedRecord(f.first);
        const QString stored = f.field(f.first, "Content");
        f.typeIntoBody(QStringLiteral("typed"));

        f.w->Toolbar->click(9);
        frmFloatWindow* fw = floatWindowOf(f.w.get());
        QVERIFY(fw && fw->isVisible());
        fw->browserCaption = [] { return QString(); };
        QMimeData text;
        text.setText(QStringLiteral("追加的文字"));
        capturefixtures::dropOn(fw->Image1, &text);
        QPointer<frmSaveOptions> d = fw->saveDialog();
        QVERIFY(d && d->Check1->isVisible());
        QCOMPARE(d->Check1->text(), QStringLiteral("追加到[ 第一篇… ]"));
        d->Check1->setFocus();
        QTest::keyClick(d->Check1, Qt::Key_Space);
        QVERIFY(d->Check1->isChecked());
        // Kept as text, after a rule.
        d->Combo2->setFocus();
        QTest::keyClick(d->Combo2, Qt::Key_Home);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(d->Combo2, Qt::Key_Down);
        QCOMPARE(d->Combo2->currentText(), QStringLiteral("保存网页中选中部分的文字（TEXT 格式）"));
        const QString appended = AppendSeparator(std::max(0, d->Combo1->currentIndex()))
                                 + PlainTextToHtml(QStringLiteral("追加的文字"));
        QSignalSpy closed(d.data(), &frmSaveOptions::unloaded);
        capturefixtures::click(d->cmdSave);
        QTRY_VERIFY_WITH_TIMEOUT(f.messages.contains(kLeaveQuestion), kWait);
        if (answer == vbCancel) {
            QTRY_VERIFY_WITH_TIMEOUT(d && d->isVisible() && d->cmdSave->isEnabled(), kWait);
            QCOMPARE(f.field(f.first, "Content"), stored);
            QVERIFY(f.body().contains(QStringLiteral("typed")));
            capturefixtures::click(d->cmdCancel);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kWait);
            const QString content = f.field(f.first, "Content");
            QVERIFY2(content.endsWith(appended), qPrintable(content));
            const QString before = content.chopped(appended.size());
            QVERIFY2(answer == vbYes ? before.contains(QStringLiteral("typed")) : before == stored, qPrintable(content));
            QTRY_VERIFY_WITH_TIMEOUT(f.w->WebBrowser1->evaluate("document.getElementById('iContent').textContent")
                                         .toString()
                                         .contains(QStringLiteral("追加的文字")),
                                     kWait);
        }
        QCOMPARE(f.messages.count(kLeaveQuestion), 1);
    }
};

int main(int argc, char** argv)
{
    vnk::registerWebSchemes();
    QApplication app(argc, argv);
    TestEditorShows test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_editorshows.moc"
