#pragma once
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platgui/form.h"

class QApplication;

namespace platgui {

// The title given by Application::setTitle; empty until then.
QString applicationTitle();

// The application object: the toolkit, the boxes, and the forms it owns.
// The toolkit gets the program's name alone, so that none of the program's
// arguments is taken as a toolkit option; its settings come from the
// environment (QT_QPA_PLATFORM and the like).
class Application {
public:
    explicit Application(const char* programName);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application's title: the caption of the message box and the error
    // box, and the main window's icon text (its taskbar entry). The window's
    // own caption stays its own.
    void setTitle(const QString& title);
    void setVersion(const QString& version);

    // Creates a form from its stored layout; the application owns it. The
    // first one created is the main window.
    template <class F> F* CreateForm()
    {
        auto form = std::make_unique<F>();
        F* f = form.get();
        forms_.push_back(std::move(form));
        f->create();
        return f;
    }

    // Shows the main window and runs the message loop until it is told to end.
    // After a stop signal the loop ends too: any box open is closed as though
    // confirmed and the main window is closed (its close routine runs); once
    // a stop has come the window is not shown at all.
    void Run();

private:
    void stop();

    int stopHandler_ = 0;
    int argc_ = 1;
    std::string name_;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> app_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

} // namespace platgui
