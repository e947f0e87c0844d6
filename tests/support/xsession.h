#pragma once
// A desktop of the test's own: Xvfb on a display number of its own choosing
// and, where asked, openbox with its stock configuration and theme, not the
// account's. Made before a test touches the display; gone with the object.
#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "tempdir.h"

namespace testsupport {

class XSession {
public:
    enum Manager { Bare, Openbox };
    // Raises, naming the package, when Xvfb, openbox or xprop is missing or
    // the server or the window manager does not come up.
    explicit XSession(Manager manager = Openbox);
    ~XSession();

    const std::string& display() const { return display_; }
    // An X client (xprop, xwininfo...) run on the display to its end, in a
    // UTF-8 locale; what it printed, or nothing when it failed.
    std::string client(const std::vector<std::string>& argv) const;
    // A scratch folder that lives as long as the session.
    const std::string& folder() const { return home_.path(); }

private:
    TempDir home_;
    std::string display_;
    std::unique_ptr<Child> xvfb_, wm_;
};

// A program on the PATH; raises, naming the package, when it is missing.
std::string program(const std::string& name, const std::string& package);

} // namespace testsupport
