#pragma once
#include "plat/dialogs.h"

namespace platgui {

// The hook that shows the message box and the error box as real modal
// QMessageBoxes, captioned with the application's title and centred on the
// screen; it returns once the box is confirmed.
plat::DialogHook messageBoxHook();

} // namespace platgui
