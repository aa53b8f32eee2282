#include "catalog/DeleteJob.h"

#include "core/AppPaths.h"
#include "core/RunState.h"
#include "platform/Database.h"
#include "platform/WaitBeside.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

namespace vnk {

namespace {

std::function<void()>& stepHook()
{
    static std::function<void()> hook;
    return hook;
}

// What the job's thread and the window share.
struct Shared {
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    std::atomic<bool> stop{false};
    DeleteResult result;
};

} // namespace

void setDeleteJobStepHook(std::function<void()> hook)
{
    stepHook() = std::move(hook);
}

namespace {

DeleteResult runJobInBox(QWidget* owner, const QString& text, const QString& boxName, const DeleteJob& job)
{
    // The program's own connection keeps no read open meanwhile: the lists
    // it last read are read through already, and an open read would hold
    // the job's commit back.
    CurrentRS.close();
    CategoryRS.close();
    auto shared = std::make_shared<Shared>();
    const QString path = CurrentDB.path();
    const std::function<void()> hook = stepHook();

    QWidget* window = owner ? owner->window() : nullptr;
    BusyWindow busy(window);
    // The box takes the keys while it shows; the user's place (the caret in
    // the editor, say) gets them back when it goes.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const QPointer<QWidget> focused = QApplication::focusWidget();
    QProgressDialog box(text, QStringLiteral("取消"), 0, 100, window);
    prepareJobBox(box, boxName, kJobBoxAfterMs);
    box.setRange(0, 0); // busy until the job knows how much it has to do
    // The window paints, but only the box takes clicks and keys: no other
    // command starts while rows change under it.
    InputGate gate({&box});
    QObject::connect(&box, &QProgressDialog::canceled, &box, [shared] { shared->stop = true; });
    QTimer tell;
    tell.setInterval(kStopPollMs);
    QObject::connect(&tell, &QTimer::timeout, &box, [&box, shared] {
        const int total = shared->total;
        if (total <= 0)
            return;
        box.setRange(0, 100);
        box.setValue(int(qint64(shared->done) * 100 / total));
    });
    tell.start();

    // The job is waited for to its end: a stop ends it at its next record,
    // with the transaction rolled back.
    runBeside([shared, path, job, hook] {
        Database db;
        if (!db.open(path, Database::Mode::ReadWrite)) {
            shared->result.ok = false;
            shared->result.error = db.lastError();
            return;
        }
        DeleteControl control;
        control.progress = [shared, hook](int done, int total) {
            shared->done = done;
            shared->total = total;
            if (hook)
                hook();
        };
        control.stopped = [shared] { return shared->stop.load(); };
        shared->result = job(db, control);
        if (!shared->result.ok)
            shared->result.error = db.lastError();
        db.close();
    });
    tell.stop();
    const bool shown = box.isVisible();
    endJobBox(box);
    if (shown && active)
        active->activateWindow();
    if (shown && focused)
        focused->setFocus(Qt::OtherFocusReason);
    return shared->result;
}

} // namespace

DeleteResult runStoppableWrite(QWidget* owner, const QString& text, const QString& boxName,
                               const std::function<bool(Database& db)>& rewrite)
{
    return runJobInBox(owner, text, boxName, [rewrite](Database& db, const DeleteControl& control) {
        DeleteResult r;
        // A stop asked before the rewrite began changes nothing.
        control.progress(0, 0);
        if (control.stopped()) {
            r.stopped = true;
            return r;
        }
        db.setStopCheck([&control] {
            control.progress(0, 0);
            return control.stopped();
        });
        r.ok = rewrite(db);
        db.setStopCheck({});
        if (!r.ok && control.stopped()) {
            r.ok = true;
            r.stopped = true;
        }
        return r;
    });
}

DeleteResult runDeleteJob(QWidget* owner, const QString& text, const DeleteJob& job)
{
    return runJobInBox(owner, text, QStringLiteral("frmDeleteProgress"), job);
}

DeleteResult runRewriteJob(QWidget* owner, const QString& text, const std::function<bool(Database& db)>& rewrite)
{
    return runStoppableWrite(owner, text, QStringLiteral("frmDeleteProgress"), rewrite);
}

} // namespace vnk
