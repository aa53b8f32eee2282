#pragma once
class QWidget;

namespace vnk {

// Shows `window` over `owner`'s window, which waits disabled meanwhile: the
// window takes a hold (MainHold) on it until it is hidden or destroyed.
// The window is the owner's transient child, so that a window manager keeps
// it above the owner, and it comes to the front: a window that opened behind
// the disabled owner would leave the user nothing to click. A child window of
// the owner stays enabled although the owner is not.
// A window given no minimise box comes back at once when a window manager
// minimises it all the same (openbox draws the box whatever the window
// asks): hidden, it would leave the user a disabled owner and nothing to click.
void ShowOverOwner(QWidget* window, QWidget* owner);

// Makes `window` transient for `owner`'s window, in the terms the window
// manager reads (on X11, WM_TRANSIENT_FOR written at every show, whatever
// the window's type), so that the window stays in front of the owner.
void KeepInFrontOf(QWidget* window, QWidget* owner);

} // namespace vnk
