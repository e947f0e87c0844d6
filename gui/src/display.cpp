#include "platgui/display.h"

#include <cstdlib>
#include <string_view>

#if defined(__unix__) && !defined(__APPLE__)
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace platgui {

#if defined(__unix__) && !defined(__APPLE__)
namespace {

bool isSet(const char* name) { return std::getenv(name) != nullptr; }

bool isNonEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

template <class F> F function(void* lib, const char* name) { return reinterpret_cast<F>(dlsym(lib, name)); }

// The libraries are left loaded: the toolkit's plugin loads them next.
void* library(const char* soname) { return dlopen(soname, RTLD_LAZY | RTLD_LOCAL); }

using XDisconnect = void (*)(void*);

constexpr int kConnectionError = 1; // XCB_CONN_ERROR: the socket failed, not the display's name
constexpr int kAttempts = 8;
constexpr useconds_t kRetryMicroseconds = 60000;

// The X connection that answered, held until the toolkit has its own: an X
// server whose last client leaves resets itself (Xvfb, a bare X server), and
// the toolkit's connection would wait for that reset, some hundred
// milliseconds.
struct HeldX {
    void* connection = nullptr;
    XDisconnect disconnect = nullptr;
} heldX;

// Whatever DISPLAY names (a local or abstract socket, TCP, an ssh forward,
// with its authority file), libxcb finds it as the toolkit's X plugin will.
bool xAnswers()
{
    if (heldX.connection)
        return true;
    void* lib = library("libxcb.so.1");
    if (!lib)
        return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    auto connect = function<Connect>(lib, "xcb_connect");
    auto hasError = function<HasError>(lib, "xcb_connection_has_error");
    auto disconnect = function<XDisconnect>(lib, "xcb_disconnect");
    if (!connect || !hasError || !disconnect)
        return false;
    // A server that is named and running can still turn a connection away
    // for a moment (a bare X server resetting as its last client leaves, a
    // busy machine): asked again a few times before it counts as gone.
    for (int attempt = 1;; ++attempt) {
        void* c = connect(nullptr, nullptr);
        const int error = hasError(c);
        if (error == 0) {
            heldX = {c, disconnect};
            return true;
        }
        disconnect(c);
        if (error != kConnectionError || attempt == kAttempts)
            return false;
        usleep(kRetryMicroseconds);
    }
}

void quiet(const char*, va_list) {}
// What libwayland-client does with its messages when left alone.
void toStandardError(const char* format, va_list args) { std::vfprintf(stderr, format, args); }

bool waylandAnswers()
{
    void* lib = library("libwayland-client.so.0");
    if (!lib)
        return false;
    using Connect = void* (*)(const char*);
    using Disconnect = void (*)(void*);
    using LogHandler = void (*)(const char*, va_list);
    using SetLogHandler = void (*)(LogHandler);
    auto connect = function<Connect>(lib, "wl_display_connect");
    auto disconnect = function<Disconnect>(lib, "wl_display_disconnect");
    auto setLogHandler = function<SetLogHandler>(lib, "wl_log_set_handler_client");
    if (!connect || !disconnect || !setLogHandler)
        return false;
    // A failed connect logs why (no XDG_RUNTIME_DIR); the program says it
    // in its own one line.
    setLogHandler(quiet);
    void* display = connect(nullptr);
    setLogHandler(toStandardError);
    if (!display)
        return false;
    disconnect(display);
    return true;
}

// One platform of the toolkit's list, "name" or "name:arguments".
bool platformStarts(std::string_view entry)
{
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (name == "xcb")
        return xAnswers();
    if (name.starts_with("wayland"))
        return waylandAnswers();
    return !name.empty();
}

} // namespace

bool haveDisplay()
{
    if (const char* listed = std::getenv("QT_QPA_PLATFORM"); listed && *listed) {
        std::string_view rest(listed);
        for (;;) {
            const auto semicolon = rest.find(';');
            if (platformStarts(rest.substr(0, semicolon)))
                return true;
            if (semicolon == std::string_view::npos)
                return false;
            rest.remove_prefix(semicolon + 1);
        }
    }
    if (!isNonEmpty("DISPLAY") && !isNonEmpty("WAYLAND_DISPLAY"))
        return false;
    // The toolkit's own choice: Wayland first when the session names it, X
    // after it (X is the default platform).
    const char* session = std::getenv("XDG_SESSION_TYPE");
    if ((isSet("WAYLAND_DISPLAY") || (session && std::string_view(session) == "wayland")) && waylandAnswers())
        return true;
    return xAnswers();
}

void releaseDisplay()
{
    if (heldX.connection)
        heldX.disconnect(heldX.connection);
    heldX = {};
}
#else
bool haveDisplay() { return true; }
void releaseDisplay() {}
#endif

} // namespace platgui
