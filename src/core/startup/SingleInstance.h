#pragma once
#include <QObject>
#include <QString>

class QLocalServer;

namespace vnk {

// One running program per user and program folder. The first instance listens
// on a local socket in the user's runtime folder; a later one finds it there.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only instance (it now holds the name); false when
    // another instance is running. The running instance is not disturbed.
    bool acquire();
    bool isHolder() const { return m_server != nullptr; }
    QString name() const { return m_name; }

    // <runtime folder>/velnomark-<uid>-<hash of the program folder>: two
    // program folders (and every test's own folder) run independently.
    static QString defaultName();

private:
    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace vnk
