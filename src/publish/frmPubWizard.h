#pragma once
// The frame both publication wizards stand on: the list of steps on the
// left, one page per step, Back, Next and "退出", and on the last page the
// job button, the status text and the progress bar. The wizard closes the
// program's databases for its job and opens the project again when it goes.
#include "platform/MainHold.h"
#include "publish/PublishJob.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vnk {

class WorkJournal;

struct WizardStyle {
    QStringList steps;
    int panelHeight = 0;          // twips
    QString nextPrefix;           // caption prefix after Next
    int lastPageTop = 150;        // twips
    QString finishCaption;        // the job button
    bool fileStatusLine = false;  // a second status line for the file copies
    QString jobName;              // the job as the quit question names it
};

class frmPubWizard : public QDialog {
    Q_OBJECT
public:
    frmPubWizard(QWidget* mainWindow, const WizardStyle& style);
    ~frmPubWizard() override;

    QFrame* picMenu = nullptr;
    QList<QLabel*> Label1;         // step names, one per step
    QList<QFrame*> shpStart;       // step markers
    QList<QWidget*> picStart;      // pages
    QPushButton* cmdBack = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdFinish = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblStatus[2] = {};     // the step text; the web wizard's file-copy text
    // Fields both wizards have.
    QLineEdit* txtLocation = nullptr;
    QLineEdit* txtAboutCreator = nullptr;
    QLineEdit* txtAboutUnit = nullptr;
    QLineEdit* txtAboutTel = nullptr;
    QLineEdit* txtAboutEmail = nullptr;
    QLineEdit* txtAboutHomepage = nullptr;
    QLineEdit* txtAboutCopyright = nullptr;
    QPlainTextEdit* txtAboutMemo = nullptr;
    QCheckBox* chkIncludeFiles = nullptr;

    int lastStep() const { return int(Label1.size()) - 1; }
    // The step whose label is bold.
    int currentStep() const;
    QString TargetFolder() const { return m_targetFolder; }
    bool isPublishing() const { return m_job.isRunning(); }

    // The desktop's folder dialog and the file manager; tests replace them.
    std::function<QString(QWidget* owner, const QString& prompt)> browseForFolder;
    std::function<void(const QString& folder)> openFolder;

    void Show_WizardPage(int n);
    void Mark_WizardStep(int n);
    // Step label n clicked (also what the load does for step 0).
    void stepLabelClick(int n);

signals:
    // The job closed every database of the program.
    void databaseClosed();
    // The wizard went; `reopened` tells whether Load_DB opened the project.
    void wizardClosed(bool reopened);
    void jobEnded(bool ok);

protected:
    static const QString kOtherPrefix;

    // The page of step n, placed and ready for the wizard's own controls.
    QWidget* page(int n) const { return picStart.at(n); }
    // Controls of a page, placed in twips inside it.
    static QLabel* addLabel(QWidget* page, const QString& text, const QRect& place, bool bold = false);
    static QLineEdit* addLineEdit(QWidget* page, const QString& name, const QRect& place);
    // The publisher's texts: rows of a caption and a text box from `top`
    // down (the wizard's own rows first, then 制作人 to 版权信息), then
    // "备注：" with the memo box (the copyright warning) filling the page.
    struct FieldRow {
        QString caption;
        QString name;
        QLineEdit** field;
    };
    void addAboutFields(QWidget* page, QList<FieldRow> rows, int top, int rowHeight);
    // The last page's texts above the job controls, and the include box.
    void addFinishTexts(QWidget* page, const QString& done);
    // The browse of the location text: the chosen folder with a final "/",
    // or empty when the dialog gave none.
    void browseLocation(QLineEdit* location);
    // Makes a wizard and shows it over the main window, which it holds
    // until it goes; nothing while no project is open.
    template <class Wizard>
    static Wizard* openOver(QWidget* mainWindow)
    {
        if (!projectIsOpen())
            return nullptr;
        auto* wizard = new Wizard(mainWindow);
        wizard->showOverMainWindow();
        return wizard;
    }
    static bool projectIsOpen();
    void showOverMainWindow();
    // The folder the job's result goes to, made ready: nothing missing of
    // what the job copies, a name that can be a folder, room for `bytes` at
    // the location, and the hidden folder beside it that the job writes
    // (stagingFolder()). Empty, with the message shown, when the job cannot run.
    QString preparePublicationFolder(const QStringList& missing, const QString& location, const QString& name,
                                     const QString& extension, qint64 bytes);
    QString stagingFolder() const { return m_stagingFolder; }
    // Closes every database of the program (before the project is copied).
    void closeDatabases();
    // Runs the job's steps; Finish_Job follows when every one has done its
    // work, a message when one failed.
    void runJob(const QString& targetFolder, const QList<PublishStep>& steps);
    // Why the page of `step` cannot be left by Next (the place typed on it
    // is refused, say); "" when it can.
    virtual QString stepRefusal(int step) const { Q_UNUSED(step); return {}; }
    // A job refused before it began: the bar and the texts of an earlier run go.
    void showRefused();
    // Called when the job starts and ends: the web wizard locks its buttons.
    virtual void jobRunning(bool running);

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A message box of the wizard's own. While it is open the wizard is not
    // closed, and a job ending meanwhile closes it and is shown after it.
    int ask(const QString& prompt, int style, const QString& title = {});

private:
    struct JobEnd {
        bool ok = false;
        bool stopped = false;
        QString error;
    };
    void goToStep(int n, const QString& prefix);
    void cmdNext_Click();
    void cmdBack_Click();
    void cmdCancel_Click();
    void Finish_Job();
    void jobFinished(bool ok, bool stopped, const QString& error);
    // The end of a job that came while a question was open, once it is closed.
    void showPendingEnd();
    void showJobEnd(const JobEnd& end);
    void unload();
    // The program's exit asks the job to stop; the wizard goes once it has
    // said how the job ended.
    void stopForExit();

    WizardStyle m_style;
    QPointer<QWidget> m_mainWindow;
    PublishJob m_job;
    QString m_targetFolder;
    QString m_stagingFolder;
    // The staging folder is noted for the next start while it may exist.
    std::unique_ptr<WorkJournal> m_stagingNote;
    // Taken while the job runs, given back once its end has been told.
    Hold m_jobHold;
    bool m_closedDatabases = false;
    bool m_unloaded = false;
    bool m_closeWhenStopped = false;
    int m_questions = 0;            // message boxes of the wizard's own open now
    std::optional<JobEnd> m_pendingEnd;
};

// The data folder's TEMP/ with a final "/", made when missing: the place
// the wizards propose.
QString DefaultPublicationLocation();
// The folder a publication goes to: the location joined with the name and
// extension (an empty location stands for DefaultPublicationLocation()),
// with a final "/"; it is not made here. Empty, with `error` set, when it
// cannot be: the name is no folder name, or the place is refused
// (CheckTargetPlace).
QString MakePublicationFolder(const QString& location, const QString& name, const QString& extension,
                              QString* error);

} // namespace vnk
