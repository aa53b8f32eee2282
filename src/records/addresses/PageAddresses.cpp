/*
 * Works out which command an address asks of the view pane or of the editor pane, and pulls the
 * record key out of an inner link. Each pane function checks its own markers first and falls back
 * on the shared link test.
 */
#include "records/addresses/PageAddresses.h"

namespace vnk {

namespace {

PageCommand linkCommand(const QString& address)
{
    const QString upper = address.toUpper();
    if (upper.contains(QLatin1String("PID2")))
        return PageCommand::InnerLink;
    // Secure addresses go out the same way as plain ones.
    if (upper.contains(QLatin1String("HTTP://")) || upper.startsWith(QLatin1String("HTTPS://")))
        return PageCommand::Web;
    return PageCommand::None;
}

} // namespace

PageCommand viewPaneCommand(const QString& address)
{
    // The first marker found decides, so an address holding both "%SEARCH%" and "%SAVECONFIG%" is
    // a Search.
    if (address.contains(QLatin1String("%SEARCH%")))
        return PageCommand::Search;
    if (address.contains(QLatin1String("%SAVEMARKER%")))
        return PageCommand::SaveMarker;
    if (address.contains(QLatin1String("%SAVECONFIG%")))
        return PageCommand::SaveConfig;
    return linkCommand(address);
}

PageCommand editorPaneCommand(const QString& address)
{
    static const QList<QPair<QLatin1String, PageCommand>> markers = {
        {QLatin1String("%SEARCH%"), PageCommand::Search},
        {QLatin1String("%SAVE%"), PageCommand::Save},
        {QLatin1String("%SaveTitle%"), PageCommand::SaveTitle},
        {QLatin1String("%SaveAuthor%"), PageCommand::SaveAuthor},
        {QLatin1String("%SaveKeywords%"), PageCommand::SaveKeywords},
        {QLatin1String("%SaveOthers%"), PageCommand::SaveOthers},
    };
    for (const auto& [marker, command] : markers)
        if (address.contains(marker))
            return command;
    return linkCommand(address);
}

QString innerLinkKey(const QString& address)
{
    QString key = address.toUpper();
    key.remove(QStringLiteral("HTTP://PID"));
    key.remove(QLatin1Char('/'));
    return key;
}

} // namespace vnk
