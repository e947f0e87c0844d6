// The yardstick for start-up: a bare Qt Widgets program that shows one window
// of the main window's size and closes it on Esc.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
class Window final : public QWidget {
protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape)
            close();
        else
            QWidget::keyPressEvent(e);
    }
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window w;
    w.setWindowTitle(QStringLiteral("Bare"));
    w.resize(358, 371);
    w.show();
    return QApplication::exec();
}
