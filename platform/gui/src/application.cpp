#include "platgui/application.h"

#include "platgui/boxes.h"

#include <QApplication>
#include <QTimer>

namespace platgui {
namespace {
// POS_SCREENSHOT=file.png: once shown, the main window saves a picture of
// itself there and closes, for people to look at the layout.
void scheduleScreenshot(TForm* form)
{
    const QString path = qEnvironmentVariable("POS_SCREENSHOT");
    if (path.isEmpty())
        return;
    QTimer::singleShot(1000, form, [form, path] {
        form->grab().save(path, "PNG");
        form->close();
    });
}
} // namespace

Application::Application(const char* programName) : name_(programName ? programName : "")
{
    argv_[0] = name_.data();
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setQuitOnLastWindowClosed(false);
    plat::setDialogHook(messageBoxHook());
}

Application::~Application()
{
    forms_.clear();
    plat::setDialogHook(nullptr);
}

void Application::setTitle(const QString& title) { QGuiApplication::setApplicationDisplayName(title); }

void Application::setVersion(const QString& version) { QCoreApplication::setApplicationVersion(version); }

void Application::Run()
{
    if (forms_.empty())
        return;
    TForm* main = forms_.front().get();
    main->show();
    scheduleScreenshot(main);
    QApplication::exec();
}

} // namespace platgui
