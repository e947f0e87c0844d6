#pragma once

namespace platgui {

// Whether the toolkit has a display to start on: a platform named by
// QT_QPA_PLATFORM, or an X or Wayland session. Without one the toolkit
// aborts the process, so the program asks first. Always true on Windows.
bool haveDisplay();

} // namespace platgui
