#pragma once
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

#include "dbx/datamodule.h"
#include "plat/exception.h"

class QKeyEvent;

namespace platgui {

// The shift state of a key event; the routines test Shift, Alt and Ctrl.
enum TShiftFlag : int { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = int;

// A window built from its stored layout: a Qt Designer file for the controls,
// compiled into the form's setup code, and a data layout for the components.
// Events are bound by the routine names that the layout gives as dynamic
// properties:
//   on the window: OnCreate, OnActivate, OnClose  -> void R(QObject* Sender)
//                  OnKeyDown -> void R(QObject* Sender, quint16& Key, platgui::TShiftState Shift)
//   on a control:  OnExit (focus leaves it for another control of the window)
//   on a button:   OnClick                         -> void R(QObject* Sender)
// Routines are Q_INVOKABLE methods of the form class. Whatever a routine
// throws is shown in the error box and goes no further. Key down needs the
// platgui::Application. The activate routine runs once, the first time the
// window becomes active. A close request runs the close routine and, for the
// main window, ends the message loop with code 0; the window stays on screen
// until then. Also read from the layout: "Glyph" on a button (a picture whose
// bottom-left colour is transparent) and "DataSource" with "Columns"
// ("FIELD:width,...") on a table view, which then shows that client data set.
class TForm : public QWidget {
    Q_OBJECT
public:
    // Builds the controls into the form given: the setup of a compiled
    // Qt Designer layout, or a layout file read at run time (platgui/layout_file.h).
    using SetupUi = std::function<void(QWidget* form)>;

    TForm(SetupUi setupUi, QString dataResource);
    ~TForm() override;

    // Reads the layout, takes the members, binds the events, then runs the
    // create routine. A binding that names no routine raises plat::Exception.
    void create();

    // Key preview: the application object hands over each key press once, as
    // it is sent to its first receiver and before that receiver sees it; the
    // form whose window it is in runs its key-down routine and leaves the key.
    static void previewKey(QObject* receiver, QKeyEvent* e);

    // Test hook: told each routine's name as an event is about to run it.
    using RoutineHook = std::function<void(const QString& routine)>;
    static RoutineHook setRoutineHook(RoutineHook hook);

protected:
    // The form class takes its members here, once the layout has been read.
    virtual void takeMembers() {}

    // The control or component of that name; raises when the layout has none.
    template <class T> void take(T*& member, const char* name)
    {
        if constexpr (std::is_base_of_v<QObject, T>) {
            // A lookup by type is only as narrow as the type's own
            // meta-object: without one it matches any object of its base.
            static_assert(QtPrivate::HasQ_OBJECT_Macro<T>::Value, "a member looked up by type needs Q_OBJECT");
            member = findChild<T*>(QString::fromLatin1(name));
            if (!member)
                throw plat::Exception(std::string("Control '") + name + "' missing from the layout or of another kind");
        } else {
            member = dataModule().find<T>(name);
        }
    }
    const dbx::DataModule& dataModule() const;

    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Binding {
        int method = -1;
        QString routine;
        explicit operator bool() const { return method >= 0; }
    };

    void readLayout();
    void connectGrids();
    void bindEvents();
    Binding bind(QObject* component, const QString& event, const QString& routine);
    bool run(const Binding& b, void** args);
    bool runNotify(const Binding& b, QObject* sender);

    SetupUi setupUi_;
    QString dataResource_;
    std::unique_ptr<dbx::DataModule> data_;
    Binding onCreate_, onActivate_, onClose_, onKeyDown_;
    std::map<QObject*, Binding> onExit_;
    bool activated_ = false;
    bool shown_ = false;
    bool ending_ = false; // the main window has closed: the program is ending
};

} // namespace platgui
