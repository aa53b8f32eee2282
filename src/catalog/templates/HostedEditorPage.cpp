#include "catalog/templates/HostedEditorPage.h"

#include "core/AppPaths.h"
#include "platform/WaitBeside.h"
#include "platform/browser/WebBrowser.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace vnk {

namespace {

template <typename T>
QString jsonText(const T& objectOrArray)
{
    return QString::fromUtf8(QJsonDocument(objectOrArray).toJson(QJsonDocument::Compact));
}

// From this length on, an answer is read beside the window.
constexpr qsizetype kParseBesideFrom = 256 * 1024;

// A page's answer as plain values: the long texts in it (a body of
// megabytes) are made once, beside the window, and handed over shared; the
// window's thread neither copies, converts nor frees megabytes of it.
QVariantMap answer(WebBrowser* browser, const QString& script, bool* ok)
{
    *ok = false;
    if (!browser)
        return {};
    // The editor page works for seconds at a time on a long body (putting
    // it in, copying it out): a call then waits for it as for a page still
    // loading, the wait box with its 取消 shown, rather than failing after
    // a script limit while the page is merely busy. Where a load limit is
    // set, a page that does not answer within it still fails; 0 is none.
    const QPointer<WebBrowser> patient(browser);
    const int usual = browser->scriptTimeout();
    const int load = browser->loadTimeout();
    browser->setScriptTimeout(usual == 0 || load == 0 ? 0 : std::max(usual, load));
    bool done = false;
    QVariant result = browser->evaluateLong(script, &done);
    if (patient)
        patient->setScriptTimeout(usual);
    if (!done || result.typeId() != QMetaType::QString)
        return {};
    // The answer of a long body is megabytes of text to read: beside the
    // window, which paints meanwhile and takes no other command. The job
    // holds the only reference to the text, and lets it go there.
    struct Parse {
        QString text;
        QVariantMap values;
        bool valid = false;
    };
    auto parse = std::make_shared<Parse>();
    parse->text = result.toString();
    result.clear();
    const bool beside = parse->text.size() >= kParseBesideFrom;
    auto work = [parse] {
        const QByteArray utf8 = std::exchange(parse->text, QString()).toUtf8();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
        parse->valid = error.error == QJsonParseError::NoError && document.isObject();
        if (parse->valid)
            parse->values = document.object().toVariantMap();
    };
    if (!beside) {
        work();
    } else {
        InputGate gate;
        runBeside(work);
    }
    if (!parse->valid)
        return {};
    *ok = true;
    return std::move(parse->values);
}

// JSON's null, as toVariantMap() gives it.
bool isNull(const QVariant& value)
{
    return value.typeId() == QMetaType::Nullptr;
}

// The inputs named, by name (the last input of a name counts). The body's
// input gives null while the body handed over is on its way, or when it
// holds that body as it came: the program has it and a body of megabytes is
// not sent back for nothing.
const char kReadInputs[] =
    "function readInputs(names){var out={},l=document.getElementsByTagName('INPUT');"
    "var arriving=typeof vnkBodyArriving=='function'&&vnkBodyArriving();"
    "for(var i=0;i<l.length;i++){var n=l[i].name;if(names.indexOf(n)<0)continue;var v=String(l[i].value);"
    "out[n]=n=='content1'&&(arriving||typeof vnkIsHandedBody=='function'&&vnkIsHandedBody(v))?null:v;}"
    "return out;}"
    "function bodyIn(){return typeof vnkBodyLoaded!='function'||vnkBodyLoaded();}";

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
    m_handedBody.clear();
    return m_document;
}

bool HostedEditorPage::isShown() const
{
    return m_browser && m_document != 0 && m_browser->currentDocumentId() == m_document;
}

HostedEditorPage::Result HostedEditorPage::fillInputs(const QVariantMap& values, bool loadBody)
{
    // The body goes by address, never inside the script: a body of
    // megabytes in a page call holds the window up for seconds.
    QUrl bodyAddress;
    const QString body = values.value(QLatin1String(kBodyInput)).toString();
    if (loadBody && values.contains(QLatin1String(kBodyInput)) && m_browser)
        bodyAddress = DocumentStore::instance().handOver(m_document, body);
    QJsonObject map;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (bodyAddress.isEmpty() || it.key() != QLatin1String(kBodyInput))
            map.insert(it.key(), it.value().toString());
    const QString script = QStringLiteral(
        "(function(v,address,click){var l=document.getElementsByTagName('INPUT');"
        "var shown={};"
        "for(var i=0;i<l.length;i++){var n=l[i].name;if(Object.prototype.hasOwnProperty.call(v,n)){"
        "l[i].value=v[n];if(l[i].value!==v[n])shown[n]=String(l[i].value);}}"
        "var s=document.getElementById('sethtml');"
        "if(s&&address!==null){if(typeof vnkBodyFrom!='function')return JSON.stringify({has:false,shown:shown});"
        "vnkBodyFrom(address);}else if(s&&click)s.click();"
        "return JSON.stringify({has:!!s,shown:shown});})(%1,%2,%3)")
                               .arg(jsonText(map),
                                    bodyAddress.isEmpty() ? QStringLiteral("null")
                                                          : WebBrowser::jsLiteral(bodyAddress.toString(QUrl::FullyEncoded)),
                                    loadBody ? QStringLiteral("true") : QStringLiteral("false"));
    if (!bodyAddress.isEmpty())
        m_handedBody = body;
    Result r;
    const QVariantMap o = answer(m_browser, script, &r.ok);
    r.hasElement = o.value(QLatin1String("has")).toBool();
    const QVariantMap shown = o.value(QLatin1String("shown")).toMap();
    for (auto it = shown.constBegin(); it != shown.constEnd(); ++it)
        r.shown.insert(it.key(), it.value().toString());
    return r;
}

bool HostedEditorPage::readChanges(const QStringList& names, QMap<QString, QString>* values, bool* bodyChanged,
                                   bool* bodyInputAsHanded, bool* bodyIn)
{
    const QString script = QStringLiteral(
        "(function(names){%1;var out=readInputs(names);"
        "var b=typeof vnkBodyChanged=='function'&&vnkBodyChanged();"
        "return JSON.stringify({values:out,body:!!b,bodyIn:bodyIn()});})(%2)")
                               .arg(QLatin1String(kReadInputs), jsonText(QJsonArray::fromStringList(names)));
    bool ok = false;
    const QVariantMap o = answer(m_browser, script, &ok);
    if (!ok)
        return false;
    takeValues(o.value(QLatin1String("values")).toMap(), names, values);
    *bodyChanged = o.value(QLatin1String("body")).toBool();
    if (bodyIn)
        *bodyIn = o.value(QLatin1String("bodyIn")).toBool();
    if (bodyInputAsHanded)
        *bodyInputAsHanded = names.contains(QLatin1String(kBodyInput))
            && isNull(o.value(QLatin1String("values")).toMap().value(QLatin1String(kBodyInput)));
    return true;
}

void HostedEditorPage::takeValues(const QVariantMap& read, const QStringList& names, QMap<QString, QString>* values) const
{
    for (const QString& name : names) {
        const QVariant v = read.value(name);
        values->insert(name, isNull(v) && name == QLatin1String(kBodyInput) ? m_handedBody : v.toString());
    }
}

// Sent without waiting for the page: the user types on right after a save,
// and a wait past a moment would hold those keys back (see WebBrowser::evaluate).
// The page runs the script before any key typed after it.
void HostedEditorPage::post(const QString& script)
{
    if (!isShown())
        return;
    const QPointer<WebBrowser> browser = m_browser;
    const quint64 document = m_document;
    m_browser->whenComplete([browser, document, script] {
        if (browser && browser->currentDocumentId() == document)
            browser->page()->runJavaScript(script);
    });
}

void HostedEditorPage::markBodySaved(const QString& body)
{
    post(QStringLiteral("typeof vnkMarkSaved=='function'&&(vnkMarkHanded(),vnkMarkSaved())"));
    m_handedBody = body;
}

void HostedEditorPage::picturesStored(const QMap<QString, QString>& sources, const QList<BodyEdit>& edits,
                                      const QString& body)
{
    QJsonObject map;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        map.insert(it.key(), it.value());
    QJsonArray list;
    for (const BodyEdit& e : edits)
        list.append(QJsonArray{double(e.start), double(e.end), e.text});
    post(QStringLiteral("typeof vnkPicturesStored=='function'&&vnkPicturesStored(%1,%2)").arg(jsonText(map), jsonText(list)));
    m_handedBody = body;
}

void HostedEditorPage::showHeld(bool held)
{
    post(QStringLiteral("typeof vnkHeld=='function'&&vnkHeld(%1)").arg(held ? QStringLiteral("true") : QStringLiteral("false")));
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
        "(function(names,click){%1;var g=document.getElementById('gethtml');"
        "if(!g)return JSON.stringify({has:false});if(click)g.click();"
        "return JSON.stringify({has:true,values:readInputs(names),bodyIn:bodyIn()});})(%2,%3)")
                               .arg(QLatin1String(kReadInputs), jsonText(QJsonArray::fromStringList(names)),
                                    copyBody ? QStringLiteral("true") : QStringLiteral("false"));
    Result r;
    const QVariantMap o = answer(m_browser, script, &r.ok);
    r.hasElement = o.value(QLatin1String("has")).toBool();
    r.bodyIn = o.value(QLatin1String("bodyIn")).toBool();
    if (r.ok && r.hasElement && values)
        takeValues(o.value(QLatin1String("values")).toMap(), names, values);
    return r;
}

void HostedEditorPage::readBodyLater(QObject* context, std::function<void(std::optional<QString>)> done)
{
    if (!isShown() || !context) {
        done(std::nullopt);
        return;
    }
    // The copy of a changed long body takes the page seconds: asked without
    // a nested loop, the window goes on meanwhile.
    const QString script = QStringLiteral(
        "(function(){%1;var g=document.getElementById('gethtml');if(!g)return JSON.stringify({has:false});"
        "g.click();return JSON.stringify({has:true,values:readInputs(['content1'])});})()")
                               .arg(QLatin1String(kReadInputs));
    const QPointer<QObject> guard(context);
    const QPointer<WebBrowser> browser = m_browser;
    const quint64 document = m_document;
    m_browser->page()->runJavaScript(script, [this, guard, browser, document, done](const QVariant& answer) {
        if (!guard)
            return;
        if (!browser || browser->currentDocumentId() != document || answer.typeId() != QMetaType::QString) {
            done(std::nullopt);
            return;
        }
        const QVariantMap o = QJsonDocument::fromJson(answer.toString().toUtf8()).object().toVariantMap();
        if (!o.value(QLatin1String("has")).toBool()) {
            done(std::nullopt);
            return;
        }
        QMap<QString, QString> values;
        takeValues(o.value(QLatin1String("values")).toMap(), {QLatin1String(kBodyInput)}, &values);
        done(values.value(QLatin1String(kBodyInput)));
    });
}

bool HostedEditorPage::setElementById(const QString& id, const QString& value)
{
    bool ok = false;
    const QVariantMap o = answer(m_browser,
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
    const QVariantMap o = answer(m_browser,
                                 QStringLiteral("JSON.stringify({has:!!document.getElementById(%1)})")
                                     .arg(WebBrowser::jsLiteral(id)),
                                 &ok);
    return ok && o.value(QLatin1String("has")).toBool();
}

bool HostedEditorPage::VerifyFocus()
{
    bool ok = false;
    const QVariantMap o = answer(m_browser,
                                 QStringLiteral("JSON.stringify({done:typeof VerifyFocus=='function'&&"
                                                "(VerifyFocus(),true)})"),
                                 &ok);
    return ok && o.value(QLatin1String("done")).toBool();
}

bool HostedEditorPage::insertHTML(const QString& html)
{
    bool ok = false;
    const QVariantMap o = answer(m_browser,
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
    const QVariantMap o = answer(m_browser,
                                 QStringLiteral("JSON.stringify({ready:typeof vnkEditorReady=='function'&&"
                                                "vnkEditorReady()})"),
                                 &ok);
    return ok && o.value(QLatin1String("ready")).toBool();
}

namespace {

// The body is in, and laid out: a body that kills the page's process as it
// is laid out never reads as in.
const char kBodyInProbe[] =
    "(function(){if(typeof vnkBodyLoaded=='function'&&!vnkBodyLoaded())return false;"
    "var f=document.querySelector('iframe.cke_wysiwyg_frame'),d=f&&f.contentDocument;"
    "if(d&&d.body)d.body.getBoundingClientRect();return true;})()";

// A body of megabytes takes seconds; a few looks a second cost the page nothing.
constexpr int kBodyInLookMs = 200;

void askWhetherBodyIn(const QPointer<WebBrowser>& browser, quint64 document, const QPointer<QObject>& context,
                      const std::function<bool()>& wanted, const std::function<void()>& in)
{
    if (!context)
        return;
    QTimer::singleShot(kBodyInLookMs, context, [=] {
        if (!browser || browser->currentDocumentId() != document || browser->isPageLost() || !wanted())
            return;
        browser->whenComplete([=] {
            if (!context || !browser || browser->currentDocumentId() != document)
                return;
            browser->page()->runJavaScript(QString::fromLatin1(kBodyInProbe), [=](const QVariant& answer) {
                // No answer (the process died) is no body in either.
                if (!context || !browser || browser->currentDocumentId() != document || !wanted())
                    return;
                if (answer.typeId() == QMetaType::Bool && answer.toBool())
                    in();
                else if (answer.isValid())
                    askWhetherBodyIn(browser, document, context, wanted, in);
            });
        });
    });
}

} // namespace

void HostedEditorPage::whenBodyIn(QObject* context, std::function<bool()> wanted, std::function<void()> in)
{
    if (!isShown() || !context)
        return;
    askWhetherBodyIn(m_browser, m_document, context, std::move(wanted), std::move(in));
}

} // namespace vnk
