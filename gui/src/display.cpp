#include "platgui/display.h"

#include <cstdlib>

namespace platgui {

namespace {
bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}
} // namespace

bool haveDisplay()
{
#if defined(__unix__) && !defined(__APPLE__)
    return isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
#else
    (void)isSet;
    return true;
#endif
}

} // namespace platgui
