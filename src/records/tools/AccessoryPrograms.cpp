/*
 * Finds and launches the Tool menu's accessory programs. AccessoryCommand looks up a command line,
 * and StartAccessory launches it detached, writing a message when it cannot.
 */
#include "records/tools/AccessoryPrograms.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace vnk {

namespace {

// An unknown key gives an empty list, so nothing is tried.
QStringList usualPrograms(const QString& key)
{
    static const QHash<QString, QStringList> programs = {
        {QStringLiteral("Paint"), {"pinta", "kolourpaint", "drawing", "mtpaint", "gimp"}},
        {QStringLiteral("Calc"), {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}},
        {QStringLiteral("Notepad"),
         {"gedit", "gnome-text-editor", "mousepad", "kwrite", "kate", "pluma", "xed", "featherpad", "leafpad"}},
    };
    return programs.value(key);
}

// Any key other than Paint or Calc gets the Notepad caption.
QString caption(const QString& key)
{
    if (key == QLatin1String("Paint"))
        return QStringLiteral("画图");
    if (key == QLatin1String("Calc"))
        return QStringLiteral("计算器");
    return QStringLiteral("记事本");
}

} // namespace

QStringList AccessoryCommand(const QString& key)
{
    const QSettings ini(QDir(ResourcesFolder()).filePath(QStringLiteral("Accessories.ini")), QSettings::IniFormat);
    const QString configured = ini.value(QStringLiteral("Programs/") + key).toString().trimmed();
    // A configured line wins outright: if its program is not on the search path, the result is
    // empty and the usual programs are not tried.
    if (!configured.isEmpty()) {
        // Split like a command line, but never handed to a shell.
        QStringList command = QProcess::splitCommand(configured);
        if (!command.isEmpty() && !QStandardPaths::findExecutable(command.first()).isEmpty())
            return command;
        return {};
    }
    // The first program found in list order is used, e.g. for "Calc" gnome-calculator before
    // kcalc.
    for (const QString& program : usualPrograms(key))
        if (!QStandardPaths::findExecutable(program).isEmpty())
            return {program};
    return {};
}

bool StartAccessory(const QString& key, QString* error)
{
    const QStringList command = AccessoryCommand(key);
    // An empty command and a failed start both end in the same message.
    if (!command.isEmpty() && QProcess::startDetached(command.first(), command.mid(1)))
        return true;
    if (error)
        *error = QStringLiteral("无法启动“%1”程序。请在程序文件夹的 resources/Accessories.ini 中指定要启动的程序。")
                     .arg(caption(key));
    return false;
}

} // namespace vnk
