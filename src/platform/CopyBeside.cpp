#include "platform/CopyBeside.h"

#include "platform/FileOps.h"
#include "platform/WaitBeside.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

namespace vnk {

namespace {

std::function<void()> g_stepHook;

// What the copy's thread and the window share.
struct Shared {
    std::atomic<qint64> done{0}, total{0};
    std::atomic<bool> stop{false};
    bool ok = false;
    QString error;
};

} // namespace

void setCopyBesideStepHook(std::function<void()> hook)
{
    g_stepHook = std::move(hook);
}

bool copyFileBeside(QWidget* owner, const QString& source, const QString& target, QString* error, bool* stopped)
{
    auto shared = std::make_shared<Shared>();
    const std::function<void()> hook = g_stepHook;
    QWidget* window = owner ? owner->window() : nullptr;
    BusyWindow busy(window);
    QProgressDialog box(QStringLiteral("正在复制文件，请稍候……"), QStringLiteral("取消"), 0, 100, window);
    prepareJobBox(box, QStringLiteral("frmCopyProgress"), kJobBoxAfterMs);
    // Only the box takes clicks and keys meanwhile.
    InputGate gate({&box});
    QObject::connect(&box, &QProgressDialog::canceled, &box, [shared] { shared->stop = true; });
    QTimer tell;
    tell.setInterval(kStopPollMs);
    QObject::connect(&tell, &QTimer::timeout, &box, [&box, shared] {
        if (shared->total > 0)
            box.setValue(int(shared->done * 100 / shared->total));
    });
    tell.start();
    // Waited for to its end: a stop ends it at its next share.
    runBeside([shared, source, target, hook] {
        const auto progress = [shared, hook](qint64 done, qint64 total) {
            shared->done = done;
            shared->total = total;
            if (hook)
                hook();
        };
        shared->ok = copyFileWhole(source, target, progress, &shared->error, false, [shared] { return shared->stop.load(); });
    });
    tell.stop();
    // Only the user's 取消 stops the copy: closing the box would emit
    // canceled() and make a failure look like a stop.
    QObject::disconnect(&box, &QProgressDialog::canceled, nullptr, nullptr);
    endJobBox(box);
    if (stopped)
        *stopped = !shared->ok && shared->stop;
    if (error) {
        // Asked before the caller removes the part copied, which frees the room.
        *error = shared->ok || shared->stop ? QString() : DiskFullText(shared->error, QFileInfo(target).absolutePath());
    }
    return shared->ok;
}

} // namespace vnk
