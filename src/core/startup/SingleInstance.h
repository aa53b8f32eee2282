#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

namespace vnk {

// One running program per program folder. The first instance holds an
// advisory lock on a file in the program folder for as long as it runs: a
// second start on the same folder is refused whatever its runtime folder.
// The local socket in the user's runtime folder only lets a second start ask
// the first to bring its window to the front.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only instance (it now holds the lock); false when
    // another instance runs on the program folder, which is then asked to
    // raise its window and is not disturbed otherwise.
    bool acquire();
    bool isHolder() const { return m_lockFd >= 0 || m_unlocked; }
    QString name() const { return m_name; }

    // <runtime folder>/velnomark-<uid>-<hash of the program folder>: two
    // program folders (and every test's own folder) run independently.
    static QString defaultName();
    // The file whose lock marks the running instance: <program>/.velnomark.lock
    static QString lockFilePath();

signals:
    // A second start asked for the first instance's window.
    void raiseRequested();

private:
    void listen();
    QString m_name;
    QLocalServer* m_server = nullptr;
    int m_lockFd = -1;
    bool m_unlocked = false; // the folder cannot hold a lock file (read-only)
};

} // namespace vnk
