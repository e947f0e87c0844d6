#include "Plovex.h"
#include "plat/cmdline.h"
#include "plat/datefmt.h"
#include "plat/dialogs.h"
#include "plat/exception.h"
#include "platgui/application.h"

int main(int argc, char** argv)
{
    // Batch mode reads the arguments whole; the toolkit never sees them.
    plat::setProgramArguments(argc, argv);
    plat::initFormatSettingsFromLocale();
    platgui::Application app(argc > 0 ? argv[0] : "Pendrill");
    app.setVersion(QStringLiteral("1.0.0.0"));
    app.setTitle(QStringLiteral("Contabilización ventas POS"));
    try {
        fvandel = app.CreateForm<Tfvandel>();
        app.Run();
    } catch (const std::exception& e) {
        plat::ShowErrorBox(plat::errorBoxText(e.what()));
    }
    return 0;
}
