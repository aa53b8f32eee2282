#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace vnk {

// Where the program's own pages hand over a long text (a body of megabytes)
// without passing the window's thread: the engine turns every script answer
// into the program's text there, a good part of a second for a long body on
// a busy machine. The page sends the text over a WebSocket to an address on
// 127.0.0.1 (the engine's network thread carries it); a thread of its own
// reads and decodes it.
//
// Only what the program asked for is taken: each address carries a random
// token, good for one connection from a page of the origin it was given to
// (no web site's), and for at most the bytes the text announced can take.
// Nothing else on the machine can guess it; anything else is refused.
class AnswerInbox {
public:
    // The program's one inbox; its thread starts on first use and ends with
    // the program.
    static AnswerInbox& instance();

    // The address for one text of `length` UTF-16 units from a page of
    // `origin` (as the page's requests name it). `done` runs on `context`'s
    // thread, once: with the text, or without it (the request was refused,
    // cut short, or of another length). Empty when there is no inbox (the
    // port could not be opened): the caller takes the other road.
    QUrl expect(qsizetype length, const QByteArray& origin, QObject* context,
                std::function<void(std::optional<QString>)> done);
    // The text for `address` is no longer wanted: a request for it that has
    // not begun is refused (the caller drops a `done` already under way).
    void forget(const QUrl& address);

    // Runs on the inbox's thread once a page's connection is taken, before
    // its text is read (a test holds it there). Set while no text is on
    // its way.
    static void setOpenedHook(std::function<void()> hook);

    AnswerInbox(const AnswerInbox&) = delete;
    AnswerInbox& operator=(const AnswerInbox&) = delete;

private:
    AnswerInbox();
    ~AnswerInbox();
    class Server;
    Server* m_server = nullptr;
};

} // namespace vnk
