/*
 * Holds commands by key, each with an optional rule and an optional required key, plus questions
 * to ask first, and keeps the actions and buttons bound to each key. Whenever a command is added
 * or an item is bound, bound items are enabled or disabled by whether their key is available; a
 * command's rule is checked only when run is called.
 */
#include "core/commands/CommandRegistry.h"

#include <QAbstractButton>
#include <QAction>

namespace vnk {

CommandRegistry::CommandRegistry(QObject* parent) : QObject(parent) {}

void CommandRegistry::add(const QStringList& keys, Handler handler, Rule enabled)
{
    addRequiring({}, keys, std::move(handler), std::move(enabled));
}

void CommandRegistry::addRequiring(const QString& required, const QStringList& keys, Handler handler, Rule enabled)
{
    for (const QString& key : keys)
        m_commands.insert(key, {handler, enabled, required});
    // Commands that stand on these may have become available too.
    showAvailabilityOfAll();
}

void CommandRegistry::add(const QString& key, Handler handler, Rule enabled)
{
    add(QStringList{key}, std::move(handler), std::move(enabled));
}

void CommandRegistry::askFirst(const QStringList& keys, Rule mayRun)
{
    for (const QString& key : keys)
        m_askFirst.insert(key, mayRun);
}

bool CommandRegistry::available(const QString& key) const
{
    const auto it = m_commands.constFind(key);
    if (it == m_commands.constEnd())
        return false;
    // The required key is followed up the chain; a command that names itself as required counts as
    // unavailable.
    return it->required.isEmpty() || (it->required != key && available(it->required));
}

bool CommandRegistry::enabled(const QString& key) const
{
    if (!available(key))
        return false;
    const Rule& rule = m_commands.constFind(key)->enabled;
    // An empty rule means the command is always enabled.
    return !rule || rule();
}

bool CommandRegistry::run(const QString& key)
{
    if (!enabled(key))
        return false;
    if (const Rule ask = m_askFirst.value(key); ask && !ask())
        return false;
    // The question may have let anything run meanwhile.
    if (!enabled(key))
        return false;
    // A copy: the handler may register commands again while it runs.
    const Handler handler = m_commands.value(key).handler;
    // Past the checks, a command with no handler still returns true and emits commandRun.
    if (handler)
        handler();
    emit commandRun(key);
    return true;
}

void CommandRegistry::bind(QAction* action, const QString& key, bool runOnTrigger)
{
    // With an empty key, the action's object name is the key, so menu items can bind by their own
    // names.
    const QString k = key.isEmpty() ? action->objectName() : key;
    m_actions[k].append(action);
    if (runOnTrigger)
        connect(action, &QAction::triggered, this, [this, k] { run(k); });
    showAvailability(k);
}

void CommandRegistry::bind(QAbstractButton* button, const QString& key, bool runOnClick)
{
    m_buttons[key].append(button);
    if (runOnClick)
        connect(button, &QAbstractButton::clicked, this, [this, key] { run(key); });
    showAvailability(key);
}

QStringList CommandRegistry::keys() const
{
    return m_commands.keys();
}

void CommandRegistry::showAvailabilityOfAll()
{
    for (auto it = m_actions.constBegin(); it != m_actions.constEnd(); ++it)
        showAvailability(it.key());
    for (auto it = m_buttons.constBegin(); it != m_buttons.constEnd(); ++it)
        showAvailability(it.key());
}

void CommandRegistry::showAvailability(const QString& key)
{
    const bool on = available(key);
    // Entries for deleted items read as null and are skipped; they stay in the lists.
    for (const QPointer<QAction>& a : m_actions.value(key))
        if (a)
            a->setEnabled(on);
    for (const QPointer<QAbstractButton>& b : m_buttons.value(key))
        if (b)
            b->setEnabled(on);
}

} // namespace vnk
