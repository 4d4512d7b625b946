#pragma once
// Forms name the handler of each component's click in the description, as the property
// "onClick" holding the name of one of the form's slots. Binding them here, by name, lets every
// handler run from the event loop.

class QWidget;

// Connects the click of every action and button under form that names a handler to that slot
// of form. The call is queued: the handler runs after the menu or button that was clicked has
// returned, so an error it leaves reaches the application's error box without unwinding through
// Qt's own widget code, which is built without exception support.
void bindEventHandlers(QWidget *form);

class QRect;

// Gives a top-level form the outer frame the form describes: the frame's position, and a client
// area the frame's size less the window manager's borders. The borders the manager draws depend
// on the window's state, and it tells them (_NET_FRAME_EXTENTS) only once it has framed the
// window in that state; so a form that is already on screen is placed again each time the
// manager tells new borders, for a short while after the call.
void placeFrame(QWidget *form, const QRect &frame);

// Puts a top-level form's outer frame in the middle of its screen, its client area keeping its
// size; placed again, as placeFrame() is, when the window manager tells the frame's borders.
void centreFrame(QWidget *form);

class QString;

// Gives a top-level form's taskbar entry its text, in place of the caption a taskbar shows
// otherwise: on X11 the window's icon name (WM_ICON_NAME and _NET_WM_ICON_NAME), which Qt does
// not set. Written at once when the window exists, else when it is created (and again should Qt
// create it anew).
void setTaskbarText(QWidget *form, const QString &text);
