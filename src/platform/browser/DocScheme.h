#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <optional>

class QObject;

namespace vnk {

// Documents that the program writes from memory are served under this scheme:
// "vnkdoc://d<id>/" is the document itself, "vnkdoc://d<id>/<path>" a file of
// the document's base folder. Each document is its own origin.
inline constexpr char kDocScheme[] = "vnkdoc";

// Registers our URL schemes with the browser engine and sets how its views
// draw (by the processor, with the shared drawing context the engine asks
// for). Must run before the QApplication is created (the engine reads these
// once at start).
void registerWebSchemes();

// What script may run in a written document.
enum class ScriptPolicy {
    None,     // stored record HTML: no script, no inline handler, no plug-in
    Nonce,    // a program page holding record HTML: only <script nonce="…">
    Program,  // the program's own page: its scripts and handlers all run
};

// The Content-Security-Policy text for a policy ("" for Program).
QString contentSecurityPolicy(ScriptPolicy policy, const QString& nonce = {});

// Puts a <meta http-equiv="Content-Security-Policy"> first in an HTML text,
// after a byte-order mark and a leading doctype, so that it governs the whole
// document and markup later in the text cannot loosen it. The engine's URL
// scheme jobs cannot send response headers, hence the meta element.
// For a text: UTF-8 with a byte-order mark, which settles the encoding
// whatever charset the text's own meta names, written in one pass (no meta
// element without a policy).
QByteArray utf8WithPolicyMeta(const QString& html, const QString& policy);
// The same for file bytes in any encoding: a UTF-16 file (byte-order mark) is
// converted to UTF-8 with a mark, other bytes are kept as they are.
QByteArray withPolicyMeta(const QByteArray& html, const QString& policy);

// A fresh random nonce for ScriptPolicy::Nonce.
QString newScriptNonce();

// One written document: its text and how it is served.
struct WrittenDocument {
    quint64 id = 0;
    const void* owner = nullptr;   // the browser that wrote it
    QByteArray html;               // UTF-8 with the policy meta in place
    QString baseFolder;            // relative addresses resolve here; may be empty
    ScriptPolicy scripts = ScriptPolicy::None;
    QString policy;                // contentSecurityPolicy(scripts, nonce)
    bool trusted = false;
    // A text waiting for the document's script to fetch it (see handOver).
    QString handoverToken;
    QByteArray handover;
};

// The documents being served, shared by every browser of the program.
class DocumentStore {
public:
    static DocumentStore& instance();
    // Stores a document and returns its address. Each owner keeps its newest
    // `keepPerOwner` documents (for back and reload); older ones are dropped.
    QUrl add(WrittenDocument doc, int keepPerOwner = 4);
    const WrittenDocument* find(quint64 id) const;
    // Serves `html` as document `id` from now on, under the same policy and
    // base folder, without loading it anywhere: a later load of its address
    // (a reload after its page's process died) shows the new text. False
    // when the document is gone.
    bool rewrite(quint64 id, const QString& html);
    void removeOwner(const void* owner);
    // Keeps `text` for the document `id` to fetch once, asynchronously, from
    // the address returned (its own origin, with a random token: no other
    // page can read it). A newer text replaces one not fetched yet. Empty
    // when the document is gone.
    QUrl handOver(quint64 id, const QString& text);
    // The text handed over to document `id` under `token`, given once.
    std::optional<QByteArray> takeHandover(quint64 id, const QString& token);
    // The document id named by an address of our scheme, 0 for any other.
    static quint64 idFromUrl(const QUrl& url);
    static QUrl urlForId(quint64 id);

private:
    QHash<quint64, WrittenDocument> m_docs;
    quint64 m_nextId = 1;
};

// Answers the engine's requests for our scheme from the DocumentStore.
class DocSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
    // The local file that a document's relative address names, or "" when it
    // does not exist or lies outside the base folder (links included).
    static QString resolveFile(const QString& baseFolder, const QString& urlPath);
};

} // namespace vnk
