#pragma once
#include "plat/dialogs.h"

class QRect;
class QWidget;

namespace platgui {

// The hook that shows the message box and the error box as real modal
// QMessageBoxes, captioned with the application's title, wide enough for the
// window manager to show that whole caption, and centred on the screen; it
// returns once the box is confirmed.
plat::DialogHook messageBoxHook();

// Places a top-level window that is about to be mapped (from its show event)
// so that its outer frame, as the window manager will draw it, is centred on
// `area`. Under X the window manager is asked for the frame beforehand
// (_NET_REQUEST_FRAME_EXTENTS), so the window appears in place at once; with
// no window manager, or offscreen, there is no frame and the window itself is
// centred.
void centreFrame(QWidget* window, const QRect& area);

} // namespace platgui
