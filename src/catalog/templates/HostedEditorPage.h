#pragma once
// A page of the editor page set (resources/Editor/) hosted in a browser: the
// program fills and reads its inputs by name, moves the body between the
// input "content1" and the editing surface with the elements "sethtml" and
// "gethtml", and runs its functions VerifyFocus and insertHTML. Every call
// waits for the page; a call that fails or times out says so, and its
// caller must not take an empty value from it.
#include "platform/browser/WebBrowser.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace vnk {

class WebBrowser;

class HostedEditorPage {
public:
    explicit HostedEditorPage(WebBrowser* browser = nullptr) : m_browser(browser) {}
    void setBrowser(WebBrowser* browser) { m_browser = browser; }
    WebBrowser* browser() const { return m_browser; }

    // Writes the page `fileName` of the editor folder into the browser as a
    // page of the program (its commands are honoured), after replacing each
    // "$name$" marker of `markers`. Its document id; 0 when the file is missing.
    quint64 load(const QString& fileName, const QMap<QString, QString>& markers = {});
    // True while the browser shows the page written last by load().
    bool isShown() const;
    quint64 documentId() const { return m_document; }

    struct Result {
        bool ok = false;          // the page answered
        bool hasElement = false;  // it has "gethtml" (read) or "sethtml" (fill)
        // After a fill: what the inputs filled show where it differs from
        // the value given (a text input keeps no line breaks, for one), by
        // name; a body of megabytes is not sent back.
        QMap<QString, QString> shown;
        // After a read: the body last handed over is in the editing surface
        // (until then the surface is not editable and reads give that body).
        bool bodyIn = false;
    };
    // Gives each input whose name is a key of `values` that value (all inputs
    // of one name); then, with `loadBody`, clicks "sethtml". The body (the
    // input "content1") is then handed over by address and comes into the
    // page after the call, while the window goes on; until it is in, reads
    // give the body handed over.
    Result fillInputs(const QVariantMap& values, bool loadBody);
    // The named inputs as they stand and whether the editing surface's body
    // was changed since it was loaded or marked saved; the body is not copied
    // out. The body's input ("content1") is not sent back while it holds the
    // body last handed over by fillInputs() or marked saved, or while that
    // body is on its way: `values` then has the program's own copy, and
    // `bodyInputAsHanded` tells so; `bodyIn` whether the body handed over is
    // in the editing surface. False when the page did not answer.
    bool readChanges(const QStringList& names, QMap<QString, QString>* values, bool* bodyChanged,
                     bool* bodyInputAsHanded = nullptr, bool* bodyIn = nullptr);
    // The body as it stands, and the body's input, become the unchanged ones;
    // `body` is what the input holds (just read from it). Not waited for.
    void markBodySaved(const QString& body);
    // After a save that changed the body only in its pictures' sources (the
    // pictures stored): each picture whose source is a key of `sources`
    // (as the page holds it, entities decoded) gets the value in place, and
    // the body's input, edited by `edits` (ranges of the body read, in
    // order), becomes `body`, the unchanged body; the body itself is not
    // sent. In the source view the page takes that body as a fill would.
    // Not waited for.
    struct BodyEdit {
        qsizetype start = 0;
        qsizetype end = 0;
        QString text;
    };
    void picturesStored(const QMap<QString, QString>& sources, const QList<BodyEdit>& edits, const QString& body);
    // Shows the page held (veiled, taking no input) while the program's
    // main window is held, or live again. Not waited for.
    void showHeld(bool held);
    // The body as readInputs() with the body copied out gives it, without
    // waiting: `done` runs with it once the page answers (nothing when the
    // page failed or went), while `context` lives.
    void readBodyLater(QObject* context, std::function<void(std::optional<QString> body)> done);
    // The body handed over last (by a fill, or marked saved).
    const QString& handedBody() const { return m_handedBody; }
    // Gives every input of the page an empty value.
    bool clearAllInputs();
    // With `copyBody`, clicks "gethtml" first; then reads the inputs named
    // (the last input of a name counts). Without "gethtml" nothing is read.
    Result readInputs(const QStringList& names, QMap<QString, QString>* values, bool copyBody = true);
    // Sets the value of the element with id `id`; false when it is missing.
    bool setElementById(const QString& id, const QString& value);
    bool elementExists(const QString& id);
    // Gives the editing surface the focus.
    bool VerifyFocus();
    // Inserts HTML at the caret (after VerifyFocus).
    bool insertHTML(const QString& html);
    // Whether the editing surface is up (the editor loads after the page).
    bool editorReady();
    // Asks the page now and then, never waiting on it, whether the body
    // handed over last is in the editing surface and laid out; runs `in`
    // once it is, while `context` lives, the page shown is the same and
    // `wanted` still holds. Nothing runs when the page goes first.
    void whenBodyIn(QObject* context, std::function<bool()> wanted, std::function<void()> in);

    // The input that carries the body.
    static constexpr char kBodyInput[] = "content1";

private:
    // Runs `script` in the page shown, once it is complete, without waiting.
    void post(const QString& script);
    void takeValues(const QVariantMap& read, const QStringList& names, QMap<QString, QString>* values) const;

    QPointer<WebBrowser> m_browser;
    quint64 m_document = 0;
    QString m_handedBody;   // the body handed over last
};

} // namespace vnk
