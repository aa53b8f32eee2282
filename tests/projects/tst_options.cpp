// The options page: its fields, the fill, and the save through config.xml.
#include "TestDialogs.h"
#include "TestHome.h"
#include "core/AppPaths.h"
#include "core/Md5.h"
#include "core/RunState.h"
#include "core/SysSettings.h"
#include "core/options/OptionsPage.h"
#include "platform/Forms.h"

#include <QtTest>

using namespace vnk;

namespace {

// Reads config.xml as raw bytes, or returns an empty array when the file cannot be opened, so a
// missing file and an empty one look the same here.
QByteArray configBytes()
{
    QFile f(ConfigFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the next start reads from config.xml.
SysSettingsRecord readBack()
{
    // Resetting the run state and loading defaults before ReadConfig keeps values set in memory by
    // the test from showing up in the result.
    ResetRunState();
    SetDefaultConfig();
    ReadConfig();
    return SysSettings;
}

// The page as the user left it: the filled values with the page's own
// password step (the typed password goes into password1).
QVariantMap submitted(QVariantMap page, const QString& password2, const QString& password3)
{
    page[QStringLiteral("password2")] = password2;
    page[QStringLiteral("password3")] = password3;
    QString p = password2.trimmed();
    if (!p.isEmpty())
        page[QStringLiteral("password1")] = p;
    return page;
}

} // namespace

class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void templateHoldsEveryField()
    {
        const QString page = OptionsPageTemplate();
        QVERIFY(page.contains(QStringLiteral("<title>SysCfonfig</title>")));
        QVERIFY(page.contains(QStringLiteral("charset=gb2312")));
        QVERIFY(page.contains(QStringLiteral("%SAVECONFIG%")));
        // The checkbox and value lists are the page's option fields; each id, including the
        // password and token fields, must occur exactly once so the page script finds a single
        // element for it.
        QStringList ids = optionCheckBoxIds() + optionValueIds();
        ids << QStringLiteral("ImagePath") << QStringLiteral("PreviewBlock") << QStringLiteral("password1")
            << QStringLiteral("password2") << QStringLiteral("password3") << QStringLiteral("SaveConfig")
            << QStringLiteral("PageToken");
        for (const QString& id : ids)
            QVERIFY2(page.count(QStringLiteral("id=\"%1\"").arg(id)) == 1, qPrintable(id));
        for (const char* text : {"常规设置", "界面风格", "显示字段", "系统密码", "两次输入的密码不一致！", "其它颜色", "当前颜色",
                                 "提示：启动 VNK 时使用的密码，默认为空密码。", "显示效果预览"})
            QVERIFY2(page.contains(QString::fromUtf8(text)), text);
        // Fixes the combined option field count at 25, so adding or dropping a field must also
        // update this check.
        QCOMPARE(optionCheckBoxIds().size() + optionValueIds().size(), 25);
    }

    void fillReflectsSettings()
    {
        TestHome home;
        OptionsPage options;
        SetDefaultConfig();
        SysSettings.ShowSysMenu = QStringLiteral("True");
        SysSettings.ShowSource = QStringLiteral("true"); // only "True" is on
        SysSettings.BackImage = QStringLiteral("BG02.JPG");
        CurrentPassword = QStringLiteral("secret");
        const QVariantMap v = options.FillSysConfig();
        QCOMPARE(v.value(QStringLiteral("ShowSysMenu")), QVariant(true));
        QCOMPARE(v.value(QStringLiteral("ShowSource")), QVariant(false));
        // ShowFloatWindow was not set here, so true and "gray" below come from SetDefaultConfig.
        QCOMPARE(v.value(QStringLiteral("ShowFloatWindow")), QVariant(true));
        QCOMPARE(v.value(QStringLiteral("EditorStyle")), QVariant(QStringLiteral("gray")));
        QCOMPARE(v.value(QStringLiteral("BackImage")), QVariant(QStringLiteral("BG02.JPG")));
        QVERIFY(v.value(QStringLiteral("ImagePath")).toString().endsWith(QStringLiteral("/resources/Image/")));
        QVERIFY(v.value(QStringLiteral("ImagePath")).toString().startsWith(QStringLiteral("file://")));
        QCOMPARE(v.value(QStringLiteral("password1")).toString(), QString());
        // The password itself never goes into the page.
        const QString shown = v.value(QStringLiteral("password2")).toString();
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown != QStringLiteral("secret"));
        // password3 carries the same placeholder as password2, so an untouched page arrives with
        // two matching fields.
        QCOMPARE(v.value(QStringLiteral("password3")).toString(), shown);
        // The script hands the filled map to the page's FillPage call and must not carry the real
        // password.
        const QString script = fillSysConfigScript(v);
        QVERIFY(script.startsWith(QStringLiteral("FillPage({")));
        QVERIFY(!script.contains(QStringLiteral("secret")));
        QCOMPARE(parsePageFields(QStringLiteral("{\"a\":true,\"b\":\"x\"}")).value(QStringLiteral("b")), QVariant(QStringLiteral("x")));
        // Text that is not JSON gives an empty map, and an empty map is refused on save.
        QVERIFY(parsePageFields(QStringLiteral("not json")).isEmpty());

        CurrentPassword.clear();
        // With no current password the placeholder is empty too, so the user sees blank fields.
        QCOMPARE(options.FillSysConfig().value(QStringLiteral("password2")).toString(), QString());
    }

    void saveAndReadBack()
    {
        TestHome home;
        OptionsPage options;
        MessageBoxes boxes;
        SetDefaultConfig();
        // LastProject is not a page field; the save must keep it.
        SysSettings.LastProject = QStringLiteral("P");
        QVariantMap page = options.FillSysConfig();
        page[QStringLiteral("ShowFloatWindow")] = false;
        page[QStringLiteral("ShowSysMenu")] = true;
        page[QStringLiteral("ShowRemark")] = false;
        page[QStringLiteral("ScrollInterval")] = QStringLiteral("40");
        page[QStringLiteral("FontName")] = QStringLiteral("SimHei");
        page[QStringLiteral("ForeColor")] = QStringLiteral("#FF0000");
        page[QStringLiteral("BackImage")] = QStringLiteral("BG02.JPG");
        // Both fields carry the same padded password; submitted trims it into password1.
        const SaveSysConfigResult r = options.SaveSysConfig(submitted(page, QStringLiteral("  新密码 pw  "), QStringLiteral("  新密码 pw  ")));
        QVERIFY(r.saved);
        // EditorStyle stayed at its filled value, so no editor reload is reported.
        QVERIFY(!r.editorStyleChanged);
        QCOMPARE(boxes.prompts(), QStringList({QStringLiteral("成功保存当前设置！")}));
        QCOMPARE(CurrentPassword, QStringLiteral("新密码 pw"));
        // Only the digest is written; the plain text must not appear in config.xml.
        QVERIFY(!configBytes().contains("新密码"));

        const SysSettingsRecord s = readBack();
        QCOMPARE(s.LastProject, QStringLiteral("P"));
        QCOMPARE(s.ShowFloatWindow, QStringLiteral("False"));
        QCOMPARE(s.ShowSysMenu, QStringLiteral("True"));
        QCOMPARE(s.ShowRemark, QStringLiteral("False"));
        // ShowTitle was left as filled and must read back unchanged.
        QCOMPARE(s.ShowTitle, QStringLiteral("True"));
        QCOMPARE(s.ScrollInterval, QStringLiteral("40"));
        QCOMPARE(s.FontName, QStringLiteral("SimHei"));
        QCOMPARE(s.ForeColor, QStringLiteral("#FF0000"));
        QCOMPARE(s.BackImage, QStringLiteral("BG02.JPG"));
        // A new login checks the typed password against the stored digest.
        QCOMPARE(s.SysPassword, MD5String(QStringLiteral("新密码 pw")));
        // The digest is taken of the trimmed password, so the padding typed by the user is not
        // part of it.
        QVERIFY(s.SysPassword != MD5String(QStringLiteral("  新密码 pw  ")));
    }

    void passwordChanges()
    {
        TestHome home;
        OptionsPage options;
        MessageBoxes boxes;
        SetDefaultConfig();
        CurrentPassword = QStringLiteral("old");

        // Confirming without changes keeps the password and the values.
        QVariantMap page = options.FillSysConfig();
        const SysSettingsRecord before = SysSettings;
        // Sending back the placeholder from the fill counts as no change, so the old password
        // stays.
        QVERIFY(options.SaveSysConfig(submitted(page, page.value(QStringLiteral("password2")).toString(),
                                        page.value(QStringLiteral("password3")).toString())).saved);
        QCOMPARE(CurrentPassword, QStringLiteral("old"));
        SysSettingsRecord s = readBack();
        QCOMPARE(s.SysPassword, MD5String(QStringLiteral("old")));
        // The stored digest is the one field expected to differ from the in-memory record, so it
        // is copied over before comparing the rest.
        s.SysPassword = before.SysPassword;
        QCOMPARE(s, before);

        // Emptying both fields removes the password.
        CurrentPassword = QStringLiteral("old");
        page = options.FillSysConfig();
        QVERIFY(options.SaveSysConfig(submitted(page, QString(), QString())).saved);
        QCOMPARE(CurrentPassword, QString());
        // Empty fields store NoPasswordDigest rather than a digest of an empty string typed by the
        // user.
        QCOMPARE(readBack().SysPassword, NoPasswordDigest);

        // Changing the editor style is reported so that the editor reloads.
        SetDefaultConfig();
        page = options.FillSysConfig();
        page[QStringLiteral("EditorStyle")] = QStringLiteral("mini");
        // The page is sent without the password step; only the style change matters here.
        QVERIFY(options.SaveSysConfig(page).editorStyleChanged);
    }

    void foreignPagesAreRefused()
    {
        TestHome home;
        OptionsPage options;
        MessageBoxes boxes;
        SetDefaultConfig();
        const SysSettingsRecord before = SysSettings;
        QVariantMap page = options.FillSysConfig();
        page[QStringLiteral("ShowTitle")] = false;

        QVariantMap noToken = page;
        noToken.remove(QStringLiteral("PageToken"));
        QVariantMap wrongToken = page;
        wrongToken[QStringLiteral("PageToken")] = QStringLiteral("guess");
        QVariantMap missingField = page;
        missingField.remove(QStringLiteral("FontSize"));
        // A missing token, a wrong token, a missing field and an empty map must all be refused.
        for (const QVariantMap& fields : {noToken, wrongToken, missingField, QVariantMap()})
            QVERIFY(!options.SaveSysConfig(fields).saved);
        // A refused save writes no config.xml, changes no settings and shows no message box.
        QVERIFY(!QFileInfo::exists(ConfigFilePath()));
        QVERIFY(SysSettings == before);
        QVERIFY(boxes.prompts().isEmpty());

        // A page is good for every save while it is on screen; once another
        // page replaced it, or a newer options page was filled, it is stale.
        QVERIFY(options.SaveSysConfig(page).saved);
        QVERIFY(options.SaveSysConfig(page).saved);
        // forget stands for another page replacing the options page, which makes its token stale.
        options.forget();
        QVERIFY(!options.SaveSysConfig(page).saved);
        const QVariantMap older = options.FillSysConfig();
        const QVariantMap newer = options.FillSysConfig();
        // Filling the page again makes the older fill's token stale; only the newest fill can
        // save.
        QVERIFY(!options.SaveSysConfig(older).saved);
        QVERIFY(options.SaveSysConfig(newer).saved);
    }
};

// QTEST_MAIN builds the test executable around TestOptions; the moc include supplies the Q_OBJECT
// code for this class.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
