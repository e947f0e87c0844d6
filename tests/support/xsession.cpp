#include "xsession.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

std::string program(const std::string& name, const std::string& package)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    throw std::runtime_error(name + " is missing (package " + package + ")");
}

XSession::XSession(Manager manager)
{
    const std::string xvfb = program("Xvfb", "xvfb");
    const std::string home = home_.path();
    // The display number goes to a file, which the server's later chatter
    // cannot fill as it could a pipe that nobody reads.
    xvfb_ = std::make_unique<Child>(
        std::vector<std::string>{xvfb, "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
        Spawn{{}, {}, home + "/xvfb.log"});
    for (int tries = 0; tries < 300 && display_.empty(); ++tries) {
        usleep(50000);
        std::ifstream log(home + "/xvfb.log");
        for (std::string line; display_.empty() && std::getline(log, line);)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                display_ = ':' + line;
    }
    if (display_.empty())
        throw std::runtime_error("Xvfb gave no display number");
    if (manager == Bare)
        return;

    const std::string openbox = program("openbox", "openbox");
    const std::string xprop = program("xprop", "x11-utils");
    // Managed once the window manager has named itself on the root window.
    // On a loaded machine a window manager can die at its start; it is given
    // a second and a third chance before the session fails, with its log.
    const auto managed = [&] {
        return client({xprop, "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        wm_ = std::make_unique<Child>(std::vector<std::string>{openbox},
                                      Spawn{{"DISPLAY=" + display_, "HOME=" + home,
                                             "XDG_CONFIG_HOME=" + home + "/config", "XDG_CACHE_HOME=" + home + "/cache"},
                                            {},
                                            home + "/openbox.log"});
        for (int tries = 0; tries < 200 && !wm_->ended(); ++tries) {
            usleep(50000);
            if (managed())
                return;
        }
    }
    std::string log;
    try {
        log = readFile(home + "/openbox.log");
    } catch (const std::exception&) {
    }
    throw std::runtime_error("openbox did not take the display " + display_ + "; its log:\n" + log);
}

std::string XSession::client(const std::vector<std::string>& argv) const
{
    try {
        std::vector<std::string> line = argv;
        if (!line.empty() && line[0].find('/') == std::string::npos)
            line[0] = program(line[0], "x11-utils");
        return run(line, {}, {"DISPLAY=" + display_, "LC_ALL=C.UTF-8"});
    } catch (const std::exception&) {
        return {};
    }
}

// The window manager goes before the server it runs on; each is asked to
// end, so that the server takes its socket and lock file with it.
XSession::~XSession()
{
    for (std::unique_ptr<Child>* c : {&wm_, &xvfb_}) {
        if (*c && !(*c)->ended()) {
            ::kill((*c)->pid(), SIGTERM);
            for (int tries = 0; tries < 100 && !(*c)->ended(); ++tries)
                usleep(20000);
        }
        c->reset();
    }
}

} // namespace testsupport
