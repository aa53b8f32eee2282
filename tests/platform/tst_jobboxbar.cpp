// The bar of a job's box is drawn on the window's own thread: while every
// thread of Qt's shared pool is taken (as threads of a busy machine wait
// their turn), the box still paints at once and shows its bar.
#include "platform/WaitBeside.h"

#include <QImage>
#include <QProgressBar>
#include <QProgressDialog>
#include <QSemaphore>
#include <QThreadPool>

#include <QtTest>

#include <atomic>

using namespace vnk;

class TestJobBoxBar : public QObject {
    Q_OBJECT
private slots:
    void drawnWithoutThePool_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::newRow("a wait without a count") << 0 << 0;
        QTest::newRow("half of a count") << 100 << 50;
    }

    void drawnWithoutThePool()
    {
        QFETCH(int, maximum);
        QFETCH(int, value);
        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        QProgressDialog box(QStringLiteral("正在保存记录，请稍候……"), QStringLiteral("取消"), 0, maximum, &owner);
        prepareJobBox(box, QStringLiteral("frmTestProgress"), 0);
        box.setValue(value);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        // Every thread of the pool waits until the box is drawn (or, should
        // the drawing wait on the pool, until the pool gives up).
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore drawn;
        std::atomic_int gaveUp{0};
        for (int i = 0; i < threads; ++i)
            pool->start([&] {
                if (!drawn.tryAcquire(1, 120000))
                    ++gaveUp;
            });
        const QImage shot = box.grab().toImage();
        drawn.release(threads);
        pool->waitForDone();
        QCOMPARE(gaveUp.load(), 0);

        // The bar shows its highlighted part (the columns of it, the text
        // of the count drawn over it).
        QProgressBar* bar = box.findChild<QProgressBar*>();
        QVERIFY(bar);
        const QRect inBox(bar->mapTo(&box, QPoint(0, 0)), bar->size());
        const QColor highlight = bar->palette().color(QPalette::Highlight);
        int lit = 0;
        for (int x = inBox.left(); x <= inBox.right(); ++x) {
            bool any = false;
            for (int y = inBox.top(); y <= inBox.bottom() && !any; ++y)
                any = shot.pixelColor(x, y) == highlight;
            lit += any;
        }
        QVERIFY2(lit > 0, "the bar shows nothing done");
        if (maximum > 0)
            QVERIFY2(qAbs(lit - inBox.width() / 2) <= 3, qPrintable(QStringLiteral("%1 of %2 lit").arg(lit).arg(inBox.width())));
    }
};

QTEST_MAIN(TestJobBoxBar)
#include "tst_jobboxbar.moc"
