#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

namespace vnk {

// One running program. With a lock file (the main program's, in its program
// folder) the first instance holds an advisory lock on that file for as long
// as it runs, so a second start on the same folder is refused whatever its
// runtime folder; the local socket in the user's runtime folder then only
// lets a second start ask the first to bring its window to the front.
// Without one (the disk viewer, which writes nothing into its folder) the
// socket alone decides.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, const QString& lockFile = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only instance (it now holds the lock or the
    // name); false when another instance runs, which is then asked to raise
    // its window and is not disturbed otherwise.
    bool acquire();
    bool isHolder() const { return m_lockFd >= 0 || m_held; }
    QString name() const { return m_name; }

    // <runtime folder>/velnomark-<uid>-<hash of the data folder>: two
    // data folders (and every test's own folder) run independently.
    static QString defaultName();
    // The main program's lock file: <data folder>/.velnomark.lock
    static QString defaultLockFile();

signals:
    // A second start asked for this instance's window.
    void raiseRequested();

private:
    bool askRunningToRaise();
    bool listen();
    QString m_name;
    QString m_lockFile;
    QLocalServer* m_server = nullptr;
    int m_lockFd = -1;
    bool m_held = false; // by the socket alone, or where no lock file can be
};

} // namespace vnk
