// The fair yardstick for start-up: the main window's own layout, from the
// code that uic writes from it, shown by a bare QApplication with nothing of
// the program around it. Its custom widgets are their plain Qt base classes
// (the date picker is a plain date edit); the window's icon, the buttons'
// pictures and the choice of installed font faces belong to the program and
// are left out; the font families named in the layout are matched by Qt
// alone. Esc closes it, seen before the focused control as in the program.
#include "ui_Plovex.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
class Window final : public QWidget {
public:
    Window()
    {
        Ui::fvandel().setupUi(this);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape && isVisible()) {
            close();
            return true;
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window w;
    w.show();
    return QApplication::exec();
}
