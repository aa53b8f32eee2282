#include "platform/browser/PictureHold.h"

namespace vnk {

namespace {
// Past this, the page is shown as it is: a hold never outlives a page that
// says nothing (one of megabytes at a heavy load takes seconds to come in).
constexpr int kLongestHoldMs = 20000;
// After the load's end: the page's word comes with its next pictures; should
// the engine hold those back (it may, for a view that does not paint), the
// page, all in by then, is shown without it.
constexpr int kAfterLoadMs = 100;
} // namespace

PictureHold::PictureHold(QWidget* view)
    : QObject(view), m_view(view)
{
    m_last.setSingleShot(true);
    connect(&m_last, &QTimer::timeout, this, [this] { release(); });
}

void PictureHold::hold()
{
    if (!m_view)
        return;
    m_held = true;
    m_view->setUpdatesEnabled(false);
    m_last.start(kLongestHoldMs);
}

void PictureHold::loadEnded()
{
    if (m_held)
        m_last.start(kAfterLoadMs);
}

void PictureHold::release()
{
    m_last.stop();
    if (!m_held)
        return;
    m_held = false;
    if (m_view)
        m_view->setUpdatesEnabled(true);
}

} // namespace vnk
