#pragma once
// Every command of the main window — menu item, tool-bar button, popup item,
// tray item, status-bar panel — is registered here once, by its key, with its
// handler and the rule that says when it may run. Menus, tool bars and popups
// bind their items to keys; an item whose key nobody registered (its part of
// the program is not there) is shown disabled and does nothing.
//
// Keys: a menu or popup item's own name ("File_Print", "mnuTreeView_ImportData",
// "mnuSystray_FloatWindow"); a tool-bar button's bar and key
// ("Toolbar.AddNew", "tbrProjects.Delete", "tbrMarker.yellow"); a status-bar
// panel's number ("StatusBar.7").
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QAction;

namespace vnk {

class CommandRegistry : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using Rule = std::function<bool()>;

    explicit CommandRegistry(QObject* parent = nullptr);

    // Registers one command under each of `keys` (items that do the same
    // thing share it). Without a rule it may always run. Registering a key
    // again replaces its command.
    void add(const QStringList& keys, Handler handler, Rule enabled = {});
    void add(const QString& key, Handler handler, Rule enabled = {});
    // A command that stands on another: available only while `required` is
    // (a menu item of the shell that drives a subsystem's command).
    void addRequiring(const QString& required, const QStringList& keys, Handler handler, Rule enabled = {});

    // A question that must let a command through before it runs (for one:
    // the editor's unsaved record, asked before a command that leaves it or
    // rewrites records). It stays when the command is registered again; a
    // command refused by it did not run.
    void askFirst(const QStringList& keys, Rule mayRun);
    // Registered at all: its part of the program is there.
    bool available(const QString& key) const;
    // Registered and its rule holds now.
    bool enabled(const QString& key) const;
    // Runs the command when it is enabled; false when it did not run.
    bool run(const QString& key);

    // The item runs the command `key` (its object name when `key` is empty)
    // when triggered, and is shown disabled while the command is not
    // available. Items that run their own handler first bind for the shown
    // state only.
    void bind(QAction* action, const QString& key = {}, bool runOnTrigger = true);
    // A button runs its command when clicked (tool bars that report their
    // own clicks use run() instead and bind only for the shown state).
    void bind(QAbstractButton* button, const QString& key, bool runOnClick = true);

    QStringList keys() const;

signals:
    void commandRun(const QString& key);

private:
    struct Command {
        Handler handler;
        Rule enabled;
        QString required;
    };
    void showAvailabilityOfAll();
    void showAvailability(const QString& key);

    QHash<QString, Command> m_commands;
    QHash<QString, Rule> m_askFirst;
    QHash<QString, QList<QPointer<QAction>>> m_actions;
    QHash<QString, QList<QPointer<QAbstractButton>>> m_buttons;
};

} // namespace vnk
