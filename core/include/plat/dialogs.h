#pragma once
#include <functional>
#include <string>

namespace plat {

enum class DialogKind { Message, Error };

// Shows a modal box and returns once the user has confirmed it. The GUI installs
// the real boxes; tests install a hook that records the text and answers at once.
using DialogHook = std::function<void(DialogKind kind, const std::string& utf8Text)>;

// Installs a hook and returns the previous one.
DialogHook setDialogHook(DialogHook hook);

// The message box: no icon, one OK button, captioned with the application title.
void ShowMessage(const std::string& utf8Text);

// The error box: error icon, one OK button; the text is shown as given.
void ShowErrorBox(const std::string& utf8Text);

} // namespace plat
