#include "catalog/templates/HostedEditorPage.h"

#include "core/AppPaths.h"
#include "platform/browser/WebBrowser.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vnk {

namespace {

template <typename T>
QString jsonText(const T& objectOrArray)
{
    return QString::fromUtf8(QJsonDocument(objectOrArray).toJson(QJsonDocument::Compact));
}

QJsonObject answer(WebBrowser* browser, const QString& script, bool* ok)
{
    *ok = false;
    if (!browser)
        return {};
    bool done = false;
    const QVariant result = browser->evaluate(script, &done);
    if (!done || result.typeId() != QMetaType::QString)
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(result.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    *ok = true;
    return doc.object();
}

} // namespace

quint64 HostedEditorPage::load(const QString& fileName, const QMap<QString, QString>& markers)
{
    if (!m_browser)
        return 0;
    QFile file(QDir(EditorFolder()).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QString html = QString::fromUtf8(file.readAll());
    for (auto it = markers.cbegin(); it != markers.cend(); ++it)
        html.replace(QLatin1Char('$') + it.key() + QLatin1Char('$'), it.value().toHtmlEscaped());
    // The page lies in resources/Editor/ and names its files from there (its
    // <base>); served from the program folder, "../../projects/…" reaches
    // the projects' stored files as it would on disk.
    m_document = m_browser->writeDocument(html, DocumentOptions::programPage(ProgramFolder()));
    return m_document;
}

bool HostedEditorPage::isShown() const
{
    return m_browser && m_document != 0 && m_browser->currentDocumentId() == m_document;
}

HostedEditorPage::Result HostedEditorPage::fillInputs(const QVariantMap& values, bool loadBody)
{
    QJsonObject map;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(), it.value().toString());
    const QString script = QStringLiteral(
        "(function(v,click){var l=document.getElementsByTagName('INPUT');"
        "var shown={};"
        "for(var i=0;i<l.length;i++){var n=l[i].name;if(Object.prototype.hasOwnProperty.call(v,n)){"
        "l[i].value=v[n];if(n==='content1')window.vnkHandedBody=l[i].value;"
        "if(l[i].value!==v[n])shown[n]=String(l[i].value);}}"
        "var s=document.getElementById('sethtml');if(s&&click)s.click();"
        "return JSON.stringify({has:!!s,shown:shown});})(%1,%2)")
                               .arg(jsonText(map), loadBody ? QStringLiteral("true") : QStringLiteral("false"));
    Result r;
    const QJsonObject o = answer(m_browser, script, &r.ok);
    r.hasElement = o.value(QLatin1String("has")).toBool();
    const QJsonObject shown = o.value(QLatin1String("shown")).toObject();
    for (auto it = shown.constBegin(); it != shown.constEnd(); ++it)
        r.shown.insert(it.key(), it.value().toString());
    return r;
}

bool HostedEditorPage::readChanges(const QStringList& names, QMap<QString, QString>* values, bool* bodyChanged,
                                   bool* bodyInputAsHanded)
{
    // The body's input can hold megabytes: while it still holds the very
    // value the program handed over or marked saved, the page says so
    // instead of sending it back.
    const QString script = QStringLiteral(
        "(function(names){var out={},l=document.getElementsByTagName('INPUT'),asHanded=false;"
        "for(var i=0;i<l.length;i++){var n=l[i].name;if(names.indexOf(n)<0)continue;var x=String(l[i].value);"
        "if(n==='content1'&&typeof window.vnkHandedBody=='string'&&x===window.vnkHandedBody){asHanded=true;delete out[n];}"
        "else{if(n==='content1')asHanded=false;out[n]=x;}}"
        "var b=typeof vnkBodyChanged=='function'&&vnkBodyChanged();"
        "return JSON.stringify({values:out,body:!!b,asHanded:asHanded});})(%1)")
                               .arg(jsonText(QJsonArray::fromStringList(names)));
    bool ok = false;
    const QJsonObject o = answer(m_browser, script, &ok);
    if (!ok)
        return false;
    const QJsonObject v = o.value(QLatin1String("values")).toObject();
    for (const QString& name : names)
        if (v.contains(name))
            values->insert(name, v.value(name).toString());
    *bodyChanged = o.value(QLatin1String("body")).toBool();
    if (bodyInputAsHanded)
        *bodyInputAsHanded = o.value(QLatin1String("asHanded")).toBool();
    return true;
}

bool HostedEditorPage::markBodySaved()
{
    bool ok = false;
    answer(m_browser,
           QStringLiteral("(function(){var l=document.getElementsByName('content1');"
                          "if(l.length)window.vnkHandedBody=String(l[l.length-1].value);"
                          "return JSON.stringify({done:typeof vnkMarkSaved=='function'&&(vnkMarkSaved(),true)});})()"),
           &ok);
    return ok;
}

bool HostedEditorPage::clearAllInputs()
{
    bool ok = false;
    answer(m_browser,
           QStringLiteral("(function(){var l=document.getElementsByTagName('INPUT');"
                          "for(var i=0;i<l.length;i++)l[i].value='';return '{}';})()"),
           &ok);
    return ok;
}

HostedEditorPage::Result HostedEditorPage::readInputs(const QStringList& names, QMap<QString, QString>* values,
                                                      bool copyBody)
{
    const QString script = QStringLiteral(
        "(function(names,click){var g=document.getElementById('gethtml');"
        "if(!g)return JSON.stringify({has:false});if(click)g.click();"
        "var out={},l=document.getElementsByTagName('INPUT');"
        "for(var i=0;i<l.length;i++){var n=l[i].name;if(names.indexOf(n)>=0)out[n]=String(l[i].value);}"
        "return JSON.stringify({has:true,values:out});})(%1,%2)")
                               .arg(jsonText(QJsonArray::fromStringList(names)),
                                    copyBody ? QStringLiteral("true") : QStringLiteral("false"));
    Result r;
    const QJsonObject o = answer(m_browser, script, &r.ok);
    r.hasElement = o.value(QLatin1String("has")).toBool();
    if (r.ok && r.hasElement && values) {
        const QJsonObject v = o.value(QLatin1String("values")).toObject();
        for (const QString& name : names)
            values->insert(name, v.value(name).toString());
    }
    return r;
}

bool HostedEditorPage::setElementById(const QString& id, const QString& value)
{
    bool ok = false;
    const QJsonObject o = answer(m_browser,
                                 QStringLiteral("(function(id,v){var e=document.getElementById(id);if(!e)"
                                                "return JSON.stringify({has:false});e.value=v;"
                                                "return JSON.stringify({has:true});})(%1,%2)")
                                     .arg(WebBrowser::jsLiteral(id), WebBrowser::jsLiteral(value)),
                                 &ok);
    return ok && o.value(QLatin1String("has")).toBool();
}

bool HostedEditorPage::elementExists(const QString& id)
{
    bool ok = false;
    const QJsonObject o = answer(m_browser,
                                 QStringLiteral("JSON.stringify({has:!!document.getElementById(%1)})")
                                     .arg(WebBrowser::jsLiteral(id)),
                                 &ok);
    return ok && o.value(QLatin1String("has")).toBool();
}

bool HostedEditorPage::VerifyFocus()
{
    bool ok = false;
    const QJsonObject o = answer(m_browser,
                                 QStringLiteral("JSON.stringify({done:typeof VerifyFocus=='function'&&"
                                                "(VerifyFocus(),true)})"),
                                 &ok);
    return ok && o.value(QLatin1String("done")).toBool();
}

bool HostedEditorPage::insertHTML(const QString& html)
{
    bool ok = false;
    const QJsonObject o = answer(m_browser,
                                 QStringLiteral("(function(h){if(typeof insertHTML!='function')"
                                                "return JSON.stringify({done:false});"
                                                "if(typeof VerifyFocus=='function')VerifyFocus();"
                                                "return JSON.stringify({done:insertHTML(h)!==false});})(%1)")
                                     .arg(WebBrowser::jsLiteral(html)),
                                 &ok);
    return ok && o.value(QLatin1String("done")).toBool();
}

bool HostedEditorPage::editorReady()
{
    bool ok = false;
    const QJsonObject o = answer(m_browser,
                                 QStringLiteral("JSON.stringify({ready:typeof vnkEditorReady=='function'&&"
                                                "vnkEditorReady()})"),
                                 &ok);
    return ok && o.value(QLatin1String("ready")).toBool();
}

} // namespace vnk
