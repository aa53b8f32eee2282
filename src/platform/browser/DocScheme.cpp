#include "platform/browser/DocScheme.h"

#include "platform/FileOps.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <algorithm>
#include <cstring>
#include <utility>

namespace vnk {

namespace {
// Every document has an origin of its own (d<id> in front), and all share one
// site: the engine shows them all in one renderer process instead of
// starting a new process for each page written.
constexpr char kDocDomain[] = ".docs.vnk";
// The query key of a text handed over to a document.
constexpr char kHandoverKey[] = "handover";
} // namespace

void registerWebSchemes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The engine shares its drawing context with the widgets; it must be asked
    // for before the application object exists, as the scheme list must.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Pages are drawn by the processor: records are text and pictures, and a
    // view drawn through OpenGL loads a driver into the process (on a machine
    // without a graphics card, a compiler of some 60 MB) for no gain. The
    // engine then composes in software too. QT_QUICK_BACKEND still chooses.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QWebEngineUrlScheme scheme(kDocScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Local: pages of the internet cannot load our documents; LocalAccessAllowed:
    // our documents may show pictures given as file:// addresses.
    // Not a secure scheme: a record's http pictures would count as mixed content.
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QString contentSecurityPolicy(ScriptPolicy policy, const QString& nonce)
{
    // Frames only from the internet: a framed local page or picture could
    // carry script of its own past this document's policy.
    switch (policy) {
    case ScriptPolicy::None:
        return QStringLiteral("script-src 'none'; object-src 'none'; frame-src http: https:");
    case ScriptPolicy::Nonce:
        return QStringLiteral("script-src 'nonce-%1'; object-src 'none'; frame-src http: https:").arg(nonce);
    case ScriptPolicy::Program:
        break;
    }
    return {};
}

QString newScriptNonce()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toBase64());
}

namespace {

QString policyMeta(const QString& policy)
{
    return QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">").arg(policy.toHtmlEscaped());
}

// Where the meta element goes: after white space and a doctype at the start.
qsizetype insertPosition(const QString& html)
{
    static const QRegularExpression doctype(QStringLiteral("^\\x{FEFF}?\\s*(<!doctype[^>]*>)?"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = doctype.match(html);
    return m.hasMatch() ? m.capturedEnd(0) : 0;
}

} // namespace

QByteArray utf8WithPolicyMeta(const QString& html, const QString& policy)
{
    // A doctype stands at the start: its end is found in the first
    // characters (a pair of surrogates is never cut in two there).
    qsizetype head = std::min<qsizetype>(html.size(), 4096);
    if (head > 0 && html.at(head - 1).isHighSurrogate())
        --head;
    const qsizetype at = policy.isEmpty() ? 0 : insertPosition(html.first(head));
    const QString meta = policy.isEmpty() ? QString() : policyMeta(policy);
    QStringEncoder encoder(QStringEncoder::Utf8);
    QByteArray out;
    out.resize(3 + encoder.requiredSpace(html.size() + meta.size()));
    char* end = out.data();
    std::memcpy(end, "\xEF\xBB\xBF", 3);
    end = encoder.appendToBuffer(end + 3, QStringView(html).first(at));
    end = encoder.appendToBuffer(end, meta);
    end = encoder.appendToBuffer(end, QStringView(html).sliced(at));
    out.truncate(end - out.constData());
    return out;
}

QByteArray withPolicyMeta(const QByteArray& html, const QString& policy)
{
    if (policy.isEmpty())
        return html;
    if (html.startsWith("\xFF\xFE") || html.startsWith("\xFE\xFF")) {
        QStringDecoder decode(QStringDecoder::Utf16);
        return utf8WithPolicyMeta(decode(html), policy);
    }
    // Every byte of an ASCII-compatible encoding below 0x80 is that character,
    // so the position found in a Latin-1 reading is the byte offset.
    const QString latin = QString::fromLatin1(html.left(4096));
    QByteArray out = html;
    const bool bom = html.startsWith("\xEF\xBB\xBF");
    const qsizetype pos = bom ? 3 + insertPosition(latin.mid(3)) : insertPosition(latin);
    out.insert(pos, policyMeta(policy).toUtf8());
    return out;
}

// ---- store -----------------------------------------------------------------

DocumentStore& DocumentStore::instance()
{
    static DocumentStore store;
    return store;
}

QUrl DocumentStore::add(WrittenDocument doc, int keepPerOwner)
{
    doc.id = m_nextId++;
    QList<quint64> mine;
    for (auto it = m_docs.cbegin(); it != m_docs.cend(); ++it)
        if (it->owner == doc.owner)
            mine.append(it.key());
    std::sort(mine.begin(), mine.end());
    while (mine.size() >= keepPerOwner && !mine.isEmpty())
        m_docs.remove(mine.takeFirst());
    const quint64 id = doc.id;
    m_docs.insert(id, std::move(doc));
    return urlForId(id);
}

const WrittenDocument* DocumentStore::find(quint64 id) const
{
    auto it = m_docs.constFind(id);
    return it == m_docs.cend() ? nullptr : &*it;
}

bool DocumentStore::rewrite(quint64 id, const QString& html)
{
    auto it = m_docs.find(id);
    if (it == m_docs.end())
        return false;
    it->html = utf8WithPolicyMeta(html, it->policy);
    return true;
}

void DocumentStore::removeOwner(const void* owner)
{
    m_docs.removeIf([owner](const auto& it) { return it.value().owner == owner; });
}

QUrl DocumentStore::handOver(quint64 id, const QString& text)
{
    auto it = m_docs.find(id);
    if (it == m_docs.end())
        return {};
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    it->handoverToken = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    // The mark settles the encoding; the reader drops it and only it, so a
    // mark the text itself starts with stays.
    it->handover = utf8WithPolicyMeta(text, QString());
    QUrl url = urlForId(id);
    url.setQuery(QLatin1String(kHandoverKey) + QLatin1Char('=') + it->handoverToken);
    return url;
}

std::optional<QByteArray> DocumentStore::takeHandover(quint64 id, const QString& token)
{
    auto it = m_docs.find(id);
    if (it == m_docs.end() || it->handoverToken.isEmpty() || token != it->handoverToken)
        return std::nullopt;
    it->handoverToken.clear();
    return std::exchange(it->handover, {});
}

quint64 DocumentStore::idFromUrl(const QUrl& url)
{
    if (url.scheme() != QLatin1String(kDocScheme))
        return 0;
    const QString host = url.host();
    if (!host.startsWith(QLatin1Char('d')) || !host.endsWith(QLatin1String(kDocDomain)))
        return 0;
    bool ok = false;
    const quint64 id = QStringView(host).mid(1, host.size() - 1 - qsizetype(sizeof kDocDomain - 1)).toULongLong(&ok);
    return ok ? id : 0;
}

QUrl DocumentStore::urlForId(quint64 id)
{
    return QUrl(QStringLiteral("%1://d%2%3/").arg(QLatin1String(kDocScheme)).arg(id).arg(QLatin1String(kDocDomain)));
}

// ---- scheme handler ----------------------------------------------------------

QString DocSchemeHandler::resolveFile(const QString& baseFolder, const QString& urlPath)
{
    if (baseFolder.isEmpty())
        return {};
    QString rel = urlPath;
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    if (rel.isEmpty() || rel.contains(QLatin1Char('\\')) || rel.contains(QChar(0)))
        return {};
    const QString path = resolveCaseInsensitive(baseFolder, rel);
    if (!isInsideFolder(path, baseFolder))
        return {};
    // A link inside the folder must not lead out of it either.
    const QFileInfo info(path);
    const QString realBase = QFileInfo(baseFolder).canonicalFilePath();
    const QString real = info.canonicalFilePath();
    if (!info.isFile() || realBase.isEmpty() || !real.startsWith(realBase + QLatin1Char('/')))
        return {};
    return path;
}

void DocSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    const WrittenDocument* doc = DocumentStore::instance().find(DocumentStore::idFromUrl(url));
    if (!doc) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QString path = url.path(QUrl::FullyDecoded);
    if ((path.isEmpty() || path == QLatin1String("/")) && QUrlQuery(url).hasQueryItem(QLatin1String(kHandoverKey))) {
        // Only the document itself asks for its text.
        const quint64 id = DocumentStore::idFromUrl(url);
        const QString token = QUrlQuery(url).queryItemValue(QLatin1String(kHandoverKey));
        const std::optional<QByteArray> text = DocumentStore::idFromUrl(job->initiator()) == id
            ? DocumentStore::instance().takeHandover(id, token)
            : std::nullopt;
        if (!text) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(*text);
        job->reply("text/plain;charset=utf-8", buffer);
        return;
    }
    if (path.isEmpty() || path == QLatin1String("/")) {
        auto* buffer = new QBuffer(job);
        buffer->setData(doc->html);
        job->reply("text/html;charset=utf-8", buffer);
        return;
    }
    const QString file = resolveFile(doc->baseFolder, path);
    if (file.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    static const QMimeDatabase mimes;
    const QByteArray mime = mimes.mimeTypeForFile(file, QMimeDatabase::MatchExtension).name().toLatin1();
    if (mime == "text/html" || mime == "application/xhtml+xml") {
        // A page of the base folder runs under the document's own policy.
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(withPolicyMeta(f.readAll(), doc->policy));
        job->reply("text/html", buffer);
        return;
    }
    QByteArray type = mime;
    if (doc->scripts != ScriptPolicy::Program && (mime.contains("svg") || mime.contains("xml"))
        && job->requestHeaders().value("Accept").contains("text/html")) {
        // An SVG or XML file opened as a page could run script of its own; as
        // a picture it never does. Opened as a page, it is shown as text.
        type = "text/plain";
    }
    auto* f = new QFile(file, job);
    if (!f->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    job->reply(type, f);
}

} // namespace vnk
