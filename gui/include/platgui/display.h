#pragma once

namespace platgui {

// Whether the toolkit will get a display to start on. It tries the platforms
// that QT_QPA_PLATFORM lists, or else Wayland when the session names one and
// then X; when none of them starts it aborts the process. So the program asks
// first, connecting as the toolkit will: X through libxcb, Wayland through
// libwayland-client, each only when the toolkit would try it. A platform
// that needs no server (offscreen, a frame buffer) is taken as there.
// Always true on Windows.
bool haveDisplay();

// Closes the X connection that haveDisplay leaves open, once the toolkit has
// connected: an X server with no other client resets when its last one
// leaves, and a toolkit connecting just then waits for the reset.
void releaseDisplay();

} // namespace platgui
