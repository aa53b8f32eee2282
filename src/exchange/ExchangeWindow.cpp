#include "exchange/ExchangeWindow.h"

#include "controls/commandbutton/CommandButton.h"
#include "core/about/ProgramIcon.h"
#include "platform/Forms.h"
#include "platform/OwnedWindow.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

namespace vnk {

namespace {

// How often the window shows what the job told it.
constexpr int kFeedIntervalMs = 200;

// The picture down the left side: the program's sign on a blue ground.
QPixmap sidePicture(QSize size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x1E, 0x3C, 0x7D));
    g.setColorAt(1, QColor(0x8F, 0xB4, 0xE8));
    p.fillRect(pm.rect(), g);
    const int icon = size.width() / 2;
    p.drawPixmap((size.width() - icon) / 2, size.height() / 6, ProgramIcon().pixmap(icon, icon));
    p.setPen(QColor(255, 255, 255, 200));
    p.setFont(mapFont(QStringLiteral("Arial"), 11, true));
    p.drawText(QRect(0, size.height() / 6 + icon + 8, size.width(), 30), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Velnomark"));
    return pm;
}

} // namespace

ExchangeWindow::ExchangeWindow(QWidget* owner, int widthTwips, int heightTwips)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
    , m_owner(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(mapFont(QStringLiteral("Arial"), 9));
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(StatusBar);
        label->setTextFormat(Qt::PlainText);
        StatusBar->addWidget(label, i == 0 ? 3 : 1);
        m_panels << label;
    }
    const int statusHeight = StatusBar->sizeHint().height();
    setFixedSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips) + statusHeight);
    StatusBar->setGeometry(0, height() - statusHeight, width(), statusHeight);

    Image1 = new QLabel(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    m_tell = new QTimer(this);
    m_tell->setInterval(kFeedIntervalMs);
    connect(m_tell, &QTimer::timeout, this, &ExchangeWindow::showFeed);
}

void ExchangeWindow::showOwned()
{
    Image1->setPixmap(sidePicture(Image1->size()));
    if (const QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2 - twipsToPixels(500));
    }
    ShowOverOwner(this, m_owner);
}

CommandButton* ExchangeWindow::addButton(QWidget* parent, const QString& caption, int left, int top, int width, int height)
{
    auto* b = new CommandButton(parent);
    b->setCaption(caption);
    b->setFont(mapFont(QStringLiteral("Arial"), 9));
    b->setGeometry(twipsRect(left, top, width, height));
    return b;
}

void ExchangeWindow::setPanel(int panel, const QString& text)
{
    if (panel >= 1 && panel <= m_panels.size())
        m_panels[panel - 1]->setText(text);
}

QString ExchangeWindow::panel(int panel) const
{
    return panel >= 1 && panel <= m_panels.size() ? m_panels[panel - 1]->text() : QString();
}

void ExchangeWindow::beginJob(const QString& name, const QString& unit, QWidget* log)
{
    if (log)
        log->setFocus(Qt::OtherFocusReason);
    m_jobHold = Hold(m_owner, MainHold::Job{name, [this] {
                         if (m_running && m_feed)
                             m_feed->requestStop();
                     }},
                     this);
    m_running = true;
    m_stepped = false;
    m_feed = std::make_unique<JobFeed>();
    m_unit = unit;
    m_started = QDateTime::currentMSecsSinceEpoch();
    ProgressBar1->setValue(0);
    ProgressBar1->show();
}

void ExchangeWindow::runBesideJob(const std::function<void()>& job)
{
    setCursor(Qt::BusyCursor);
    m_tell->start();
    m_inJob = true;
    m_closeAsked = false;
    const int number = ++m_jobNumber;
    // Waited for to its end: a stopped job leaves nothing half done behind,
    // and what it touches lives until then. When the program ends meanwhile,
    // its exit ends this loop too: the job is stopped and still waited for,
    // so that it removes what it wrote before the program goes.
    std::unique_ptr<QThread> thread(QThread::create(job));
    QEventLoop loop;
    // A question asked inside the loop (the quit question) keeps it from
    // returning until answered: the end is taken as it comes, so that the
    // question no longer names a job that is over.
    connect(thread.get(), &QThread::finished, this, [this, number] {
        if (number == m_jobNumber)
            jobEnded();
    });
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    if (!thread->isFinished())
        loop.exec();
    if (!thread->isFinished()) {
        m_feed->requestStop();
        // Events still run: a question the job waits for gets its answer.
        while (!thread->wait(50))
            QCoreApplication::processEvents();
    }
    jobEnded();
    m_inJob = false;
}

void ExchangeWindow::jobEnded()
{
    if (!m_running)
        return;
    m_tell->stop();
    showFeed();
    unsetCursor();
    m_running = false;
    m_jobHold.setJobEnded();
}

void ExchangeWindow::jobTold()
{
    m_jobHold.release();
    if (m_closeAsked)
        QTimer::singleShot(0, this, &QWidget::close);
}

void ExchangeWindow::showNothingDone(const QString& step, qint64 count)
{
    setPanel(1, step);
    setPanel(2, QStringLiteral("0/") + QString::number(count));
    setPanel(3, QStringLiteral("0 %"));
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
}

void ExchangeWindow::showFeed()
{
    if (!m_feed)
        return;
    const JobFeed::Snapshot s = m_feed->take();
    if (s.stepped) {
        m_stepped = true;
        showStep(s.number, s.count);
    }
    if (s.barred) {
        ProgressBar1->setRange(0, int(std::min<qint64>(s.barMaximum, INT_MAX)));
        ProgressBar1->setValue(int(std::min<qint64>(s.barValue, INT_MAX)));
        // Until the first record is counted, the bar's share is the job's.
        if (!m_stepped)
            setPanel(3, QString::number(s.barMaximum > 0 ? s.barValue * 100 / s.barMaximum : 0) + QLatin1Char('%'));
    }
    // The seconds run on while the job is between steps.
    if (m_running)
        setPanel(4, elapsedText());
    if (!s.status.isEmpty())
        setPanel(1, s.status);
    if (!s.title.isEmpty())
        setWindowTitle(s.title);
    if (!s.lines.isEmpty())
        showLines(s.lines);
}

void ExchangeWindow::showStep(qint64 number, qint64 count)
{
    ProgressBar1->setRange(0, int(std::min<qint64>(count, INT_MAX)));
    ProgressBar1->setValue(int(std::min<qint64>(number, ProgressBar1->maximum())));
    setPanel(2, QString::number(number) + QLatin1Char('/') + QString::number(count));
    setPanel(3, QString::number(count > 0 ? number * 100 / count : 0) + QLatin1Char('%'));
    setPanel(4, elapsedText());
}

QString ExchangeWindow::elapsedText() const
{
    return QString::number((QDateTime::currentMSecsSinceEpoch() - m_started) / 1000.0, 'f', 2) + m_unit;
}

void ExchangeWindow::Form_Unload()
{
    m_running = false;
    close();
}

void ExchangeWindow::closeEvent(QCloseEvent* event)
{
    // A job whose end is not yet told keeps the window: while it works, the
    // close asks it to stop; once over, the close is done after its end is
    // told, should that leave the window open.
    if (m_inJob) {
        if (m_running && m_feed)
            m_feed->requestStop();
        else
            m_closeAsked = true;
        event->ignore();
        return;
    }
    m_jobHold.release();
    emit unloaded();
    event->accept();
}

void ExchangeWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace vnk
