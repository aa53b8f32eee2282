#include "core/progress/frmProgressBar.h"

#include "platform/Forms.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace vnk {

namespace {
// About the size of a taskbar clock.
constexpr int kWidthPixels = 96;
constexpr int kHeightPixels = 22;
} // namespace

ProgressPicture::ProgressPicture(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& ProgressPicture::image()
{
    if (m_image.size() != size()) {
        m_image = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        m_image.fill(backColor());
    }
    return m_image;
}

void ProgressPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, image());
}

void ProgressPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    image();
}

void ProgressPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

frmProgressBar::frmProgressBar()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("frmProgressBar"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(mapFont(QStringLiteral("Tahoma"), 8.25));
    setFixedSize(kWidthPixels, kHeightPixels);
    Picture1 = new ProgressPicture(this);
    Picture1->setFont(font());
    Picture1->resize(width(), height());
    // A click closes the bar: a fetch of pictures takes that as its stop,
    // other jobs go on without the bar.
    connect(Picture1, &ProgressPicture::clicked, this, &QWidget::close);
    placeOnScreen();
}

frmProgressBar* frmProgressBar::instance()
{
    // One bar for the program: the top-level window, when it exists.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* bar = qobject_cast<frmProgressBar*>(w))
            return bar;
    return new frmProgressBar();
}

void frmProgressBar::placeOnScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(area.right() - width() + 1, area.bottom() - height() + 1);
}

void frmProgressBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (Picture1)
        Picture1->move(0, (height() - Picture1->height()) / 2);
}

QString frmProgressBar::progressText(double percent)
{
    // "###": no digits at all for zero, halves rounded away from zero.
    const long long rounded = std::llround(percent);
    return (rounded == 0 ? QString() : QString::number(rounded)) + QLatin1Char('%');
}

void frmProgressBar::UpdateProgress(ProgressPicture* picture, double percent)
{
    if (!picture)
        return;
    QImage& img = picture->image();
    img.fill(picture->backColor());
    QPainter p(&img);
    p.setFont(picture->font());
    p.setPen(picture->foreColor());
    p.drawText(img.rect(), Qt::AlignCenter, progressText(percent));

    // The filled part: not (fore xor back), and covered text turns white.
    const double share = std::clamp(percent, 0.0, 100.0) / 100.0;
    const int filled = static_cast<int>(std::lround(share * img.width()));
    if (filled > 0) {
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        p.fillRect(QRect(0, 0, filled, img.height()), picture->foreColor());
    }
    p.end();
    picture->update();
}

} // namespace vnk
