#include "plat/dialogs.h"
#include "plat/exception.h"
#include "plat/stop.h"

#include <cstdio>
#include <utility>

namespace plat {
namespace {
DialogHook& hook()
{
    static DialogHook h;
    return h;
}

void show(DialogKind kind, const std::string& text)
{
    // Once a stop signal has come nobody is left to confirm a box, and the
    // error of a call cancelled by the stop is no error of the user's.
    if (stopRequested())
        return;
    if (hook()) {
        hook()(kind, text);
        return;
    }
    // No GUI installed (a tool or a test without a hook): the text must not vanish.
    std::fprintf(stderr, "%s\n", text.c_str());
}
} // namespace

DialogHook setDialogHook(DialogHook h)
{
    return std::exchange(hook(), std::move(h));
}

void ShowMessage(const std::string& text) { show(DialogKind::Message, text); }
void ShowErrorBox(const std::string& text) { show(DialogKind::Error, text); }

std::string errorBoxText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

} // namespace plat
