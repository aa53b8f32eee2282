/*
 * Shows a live count of removed leftovers on a label, polling every 200 ms until removals end or
 * another writer changes the label's text.
 */
#include "core/startup/RemovalCount.h"

#include "core/RemoveLater.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace vnk {

namespace {
QString countText()
{
    return QStringLiteral("正在清理上次未正常结束时留下的临时文件：已删除 %1 个").arg(RemovedEntries());
}
} // namespace

void ShowRemovalCount(QLabel* label)
{
    if (!label || !RemovalsPending())
        return;
    auto* timer = new QTimer(label);
    auto shown = std::make_shared<QString>();
    const QString before = label->text();
    const auto update = [label, timer, shown, before] {
        // shown is empty only before the first update; after that, any text other than the last
        // one set means another writer took the label.
        if (!shown->isEmpty() && label->text() != *shown) {
            timer->deleteLater(); // someone else's text now: it stays
            return;
        }
        if (!RemovalsPending()) {
            label->setText(before);
            timer->deleteLater();
            return;
        }
        *shown = countText();
        label->setText(*shown);
    };
    QObject::connect(timer, &QTimer::timeout, label, update);
    timer->start(200);
    // Runs once now so the count appears without waiting for the first timeout.
    update();
}

} // namespace vnk
