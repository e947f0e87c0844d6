#include "platgui/application.h"

#include "plat/stop.h"
#include "platgui/boxes.h"
#include "platgui/display.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <atomic>
#include <memory>

namespace platgui {
namespace {
QString& titleSetting()
{
    static QString title;
    return title;
}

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

Application::Application(const char* programName)
    : name_(programName ? programName : "")
{
    argv_[0] = name_.data();
    app_ = std::make_unique<KeyPreviewApplication>(argc_, argv_);
    releaseDisplay(); // the toolkit has its own connection now
    QApplication::setQuitOnLastWindowClosed(false);
    plat::setDialogHook(messageBoxHook());
    // The signal thread hands the stop over to this thread, where the widgets
    // live. The first handler starts that thread, so this comes only after
    // the toolkit has set the process locale: setlocale is not safe while
    // another thread runs, and this process starts none before it.
    stopHandler_ = plat::addStopHandler([this, handed = std::make_shared<std::atomic<bool>>(false)] {
        if (!handed->exchange(true))
            QMetaObject::invokeMethod(app_.get(), [this] { stop(); }, Qt::QueuedConnection);
    });
}

Application::~Application()
{
    plat::removeStopHandler(stopHandler_);
    forms_.clear();
    plat::setDialogHook(nullptr);
}

QString applicationTitle() { return titleSetting(); }

// Not the toolkit's display name: that one is appended to every window's
// caption, and the window's caption is its own.
void Application::setTitle(const QString& title) { titleSetting() = title; }

void Application::setVersion(const QString& version) { QCoreApplication::setApplicationVersion(version); }

void Application::Run()
{
    if (forms_.empty() || plat::stopRequested())
        return;
    TForm* main = forms_.front().get();
    main->setWindowIconText(applicationTitle());
    main->show();
    scheduleScreenshot(main);
    QApplication::exec();
}

void Application::stop()
{
    // A box's own loop runs this too: the box ends as though confirmed, and
    // the routine that showed it runs on, under the stop, to its end.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible())
            box->reject();
    if (forms_.empty())
        QCoreApplication::exit(0);
    else
        forms_.front()->close();
}

} // namespace platgui
