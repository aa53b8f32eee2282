#include "platform/EndSignal.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vnk {

namespace {

int g_pipe[2] = {-1, -1};

void heard(int)
{
    const int saved = errno;
    const char byte = 1;
    // Only what is safe in a signal handler; a full pipe already holds a byte.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

struct Listener {
    QPointer<QObject> context;
    std::function<void()> end;
    QSocketNotifier* notifier = nullptr;
};

Listener& listener()
{
    static Listener l;
    return l;
}

} // namespace

void onTerminationSignal(QObject* context, std::function<void()> end)
{
    Listener& l = listener();
    l.context = context;
    l.end = std::move(end);
    if (!l.notifier) {
        if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        l.notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
        QObject::connect(l.notifier, &QSocketNotifier::activated, [] {
            char bytes[16];
            while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
            }
            Listener& l = listener();
            if (l.context && l.end)
                l.end();
        });
    }
    // Set again on each call: the browser engine, once started, sets its own.
    struct sigaction action {};
    action.sa_handler = heard;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace vnk
