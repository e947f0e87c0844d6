#include "platgui/application.h"

#include "platgui/boxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace platgui {
namespace {
// A key press reaches notify() once, for the control it is sent to; the climb
// to the parents of a control that ignores it happens inside.
class KeyPreviewApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            TForm::previewKey(receiver, static_cast<QKeyEvent*>(e));
        return QApplication::notify(receiver, e);
    }
};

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
    app_ = std::make_unique<KeyPreviewApplication>(argc_, argv_);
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
