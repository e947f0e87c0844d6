#include "Plovex.h"
#include "dbx/client.h"
#include "plat/cmdline.h"
#include "plat/datefmt.h"
#include "plat/dialogs.h"
#include "plat/exception.h"
#include "plat/stop.h"
#include "platgui/application.h"
#include "platgui/display.h"

#include <cstdio>

namespace {
void runApplication(const char* programName);
}

int main(int argc, char** argv)
{
    // Batch mode reads the arguments whole; the toolkit never sees them.
    plat::setProgramArguments(argc, argv);
    // The password no longer shows in the process list.
    plat::hideProgramArgument(3, argc, argv);
    // Asked while the stop signals still have their default action: a stop
    // while a display is slow to answer ends the process there and then.
    if (!platgui::haveDisplay()) {
        std::fputs("Pendrill: no display could be opened; this program needs a desktop session.\n", stderr);
        return 1;
    }
    // Before the toolkit or the database client start a thread: every thread
    // then holds the stop signals, and only the program's own takes them,
    // from when the application object exists.
    plat::takeStopSignals();
    plat::initFormatSettingsFromLocale();
    runApplication(argc > 0 ? argv[0] : "Pendrill");
    // The window and its connections are gone; the engine is shut down here,
    // in order, not left to the client library's exit handler.
    dbx::shutdownClient();
    plat::endIfStopped();
    return 0;
}

namespace {
void runApplication(const char* programName)
{
    platgui::Application app(programName);
    app.setVersion(QStringLiteral(POS_VERSION));
    app.setTitle(QStringLiteral("Contabilización ventas POS"));
    try {
        fvandel = app.CreateForm<Tfvandel>();
        app.Run();
    } catch (const std::exception& e) {
        plat::ShowErrorBox(plat::errorBoxText(e.what()));
    }
}
} // namespace
