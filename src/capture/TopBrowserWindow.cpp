/*
 * Finds the caption of the topmost browser window by querying the X server through xcb, on the
 * connection Qt's X11 native interface provides. It takes the window manager's stacking list from
 * the root window, or else the root's viewable children, and walks it from the top down. Each
 * window's WM_CLASS strings are checked against a fixed list of browser class names, and the first
 * match's UTF-8 _NET_WM_NAME is returned, else its WM_NAME. Without an X11 connection, a screen or
 * a matching window, the result is empty.
 */
#include "capture/TopBrowserWindow.h"

#include <QGuiApplication>
#include <QStringList>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace vnk {

namespace {

// xcb hands back replies allocated with malloc that the caller must free; Reply frees them when it
// goes out of scope.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The "only if exists" flag is 1, so a name the server does not know yields XCB_ATOM_NONE
    // instead of creating a new atom; a failed request gives NONE too.
    Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t maxLongs = 4096)
{
    if (prop == XCB_ATOM_NONE)
        return {};
    // Reads from offset 0 up to maxLongs 32-bit units (4096 gives 16 KiB); a longer value is cut
    // at that length.
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, maxLongs), nullptr));
    // A reply whose type is NONE means the window has no such property.
    if (!r || r->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())), xcb_get_property_value_length(r.get()));
}

} // namespace

bool isBrowserWindowClass(const QString& windowClass)
{
    static const QStringList known = {
        QStringLiteral("navigator"), QStringLiteral("firefox"),   QStringLiteral("firefox-esr"),
        QStringLiteral("librewolf"), QStringLiteral("waterfox"),  QStringLiteral("iceweasel"),
        QStringLiteral("chromium"),  QStringLiteral("chromium-browser"), QStringLiteral("google-chrome"),
        QStringLiteral("brave-browser"), QStringLiteral("vivaldi-stable"), QStringLiteral("opera"),
        QStringLiteral("microsoft-edge"), QStringLiteral("epiphany"), QStringLiteral("konqueror"),
        QStringLiteral("falkon"),    QStringLiteral("midori"),    QStringLiteral("qutebrowser"),
    };
    // Lowercased before the lookup, so "Google-chrome" matches "google-chrome".
    return known.contains(windowClass.toLower());
}

QString TopBrowserWindowCaption()
{
    // nativeInterface gives null when the application is not running on X11, and then nothing is
    // queried.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    // Only the first screen's root window is searched.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return {};
    const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t wmName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    // The window manager's list of the programs' windows, bottom to top;
    // without a window manager the top-level windows themselves, in the
    // same order.
    QList<xcb_window_t> windows;
    const QByteArray list = property(c, screen->root, stacking, XCB_ATOM_WINDOW);
    // The value is read as consecutive window ids; a partial id left at the end is ignored.
    for (qsizetype k = 0; k + qsizetype(sizeof(xcb_window_t)) <= list.size(); k += sizeof(xcb_window_t))
        windows.append(*reinterpret_cast<const xcb_window_t*>(list.constData() + k));
    if (windows.isEmpty()) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int k = 0; k < xcb_query_tree_children_length(tree.get()); ++k) {
                Reply<xcb_get_window_attributes_reply_t> a(
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[k]), nullptr));
                // Unmapped windows are left out, so a hidden browser is never taken for the top
                // one.
                if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
                    windows.append(children[k]);
            }
        }
    }
    // The last browser in the list is the topmost one.
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        // WM_CLASS holds the instance and the class, each ended by a NUL.
        const QList<QByteArray> names = property(c, windows[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        bool browser = false;
        for (const QByteArray& name : names)
            browser = browser || (!name.isEmpty() && isBrowserWindowClass(QString::fromLatin1(name)));
        if (!browser)
            continue;
        QByteArray caption = property(c, windows[i], wmName, utf8);
        // Without a UTF-8 _NET_WM_NAME, the older WM_NAME property is read as Latin-1.
        if (caption.isEmpty())
            return QString::fromLatin1(property(c, windows[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
        return QString::fromUtf8(caption);
    }
    // No window in the list had a browser's class.
    return {};
}

} // namespace vnk
