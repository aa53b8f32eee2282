#pragma once
// The viewer's start-up window: refuses a second running viewer, dresses
// itself from the disk's settings file, loads the main window hidden, runs
// its progress display and then shows the main window. A click shows the
// main window at once and closes the splash; after the progress it closes by
// itself.
#include "viewer/frmMain.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QTimer;

namespace vnk {
class SingleInstance;
}

namespace vnk::viewer {

class frmSplash : public QWidget {
    Q_OBJECT
public:
    enum StartResult { Started, SecondInstance };

    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;

    // The load: what it found and whether the viewer may go on.
    StartResult Form_Load();
    // The main window the load created (hidden until the progress ends); the
    // caller owns it.
    frmMain* mainWindow() const { return m_main; }
    // Another name for the running-viewer check (tests).
    void setInstanceName(const QString& name) { m_instanceName = name; }
    static QString defaultInstanceName();
    // A click on the splash: the main window at once, the splash closed.
    void Form_Click();

    // The percentage at step i of the 10,000 steps, and the bar's width in
    // twips for it when the percentage label is `labelWidth` wide.
    static int percentAt(int step);
    static double barWidth(double labelWidth, int percent);

    QLabel* lblDatabaseName[2] = {nullptr, nullptr};
    QLabel* lblPercentage = nullptr;
    QLabel* lblProgress = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QPixmap picture() const { return m_picture; }

    static constexpr int kSteps = 10000;

signals:
    void percentageShown(int percent);
    void progressFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applySettings(const QString& iniFile);
    void Timer1_Timer();
    void progressStep();
    void Timer2_Timer();
    void showMain();

    QString m_instanceName;
    QPixmap m_picture;
    QPointer<frmMain> m_main;
    QTimer* m_stepTimer = nullptr;
    int m_step = 0;
    int m_timer2Ticks = 0;
};

} // namespace vnk::viewer
