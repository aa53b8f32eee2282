#include "platform/PlainProgressBar.h"

#include <QPainter>

#include <algorithm>

namespace vnk {

namespace {
// A step of the sweep: a block crosses a box's bar in about two seconds.
constexpr int kSweepMs = 40;
constexpr int kSweepPixels = 6;
} // namespace

PlainProgressBar::PlainProgressBar(QWidget* parent) : QProgressBar(parent)
{
    m_sweep.setInterval(kSweepMs);
    connect(&m_sweep, &QTimer::timeout, this, [this] {
        if (minimum() != maximum())
            return;
        ++m_step;
        update();
    });
}

void PlainProgressBar::showEvent(QShowEvent* event)
{
    QProgressBar::showEvent(event);
    m_sweep.start();
}

void PlainProgressBar::hideEvent(QHideEvent* event)
{
    m_sweep.stop();
    QProgressBar::hideEvent(event);
}

void PlainProgressBar::paintEvent(QPaintEvent*)
{
    // No smoothing and no pen wider than a pixel: each fill is a few dozen
    // rows, which the painter does on this thread at once.
    QPainter p(this);
    const QRect outer = rect();
    p.fillRect(outer, palette().color(QPalette::Mid));
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    p.fillRect(inner, palette().color(QPalette::Base));
    if (inner.width() <= 0)
        return;
    QRect done;
    if (minimum() == maximum()) {
        const int block = std::max(inner.width() / 4, 1);
        const int x = inner.left() - block + (m_step * kSweepPixels + block) % (inner.width() + block);
        done = QRect(x, inner.top(), block, inner.height()) & inner;
    } else {
        const double part = double(value() - minimum()) / double(maximum() - minimum());
        done = QRect(inner.left(), inner.top(), qRound(inner.width() * std::clamp(part, 0.0, 1.0)), inner.height());
    }
    p.fillRect(done, palette().color(QPalette::Highlight));
    if (isTextVisible() && !text().isEmpty()) {
        p.setPen(palette().color(QPalette::Text));
        p.drawText(outer, Qt::AlignCenter, text());
    }
}

} // namespace vnk
