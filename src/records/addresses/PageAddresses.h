#pragma once
// The command addresses and inner links of the pages in the two browsers of
// the record pane, recognised from the address a page navigates to.
#include <QString>

namespace vnk {

enum class PageCommand {
    None,          // not ours: the browser's own handling applies
    Search,        // "%SEARCH%"
    SaveMarker,    // "%SAVEMARKER%" (view pane)
    SaveConfig,    // "%SAVECONFIG%" (view pane)
    Save,          // "%SAVE%" (editor pane)
    SaveTitle,     // "%SaveTitle%" (editor pane)
    SaveAuthor,
    SaveKeywords,
    SaveOthers,
    InnerLink,     // "http://PID" + a record key
    Web,           // any other web address: the system's browser
};

// What an address asks of the view pane (the record page, home, options)
// and of the editor pane. Markers count anywhere in the address, with their
// letter case; inner links and web addresses in any case.
PageCommand viewPaneCommand(const QString& address);
PageCommand editorPaneCommand(const QString& address);

// The record key an inner link names: the upper-cased address without
// "HTTP://PID" and without "/".
QString innerLinkKey(const QString& address);

} // namespace vnk
