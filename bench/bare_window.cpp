// Context for start-up: a bare Qt Widgets program that shows one window of the
// main window's size, with no controls, and closes it on Esc. Given --label,
// the window also shows one line of text, which is what starting the
// toolkit's font machinery costs on its own.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWidget>

#include <cstring>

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
    const bool label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
    QApplication app(argc, argv);
    Window w;
    w.setWindowTitle(QStringLiteral("Bare"));
    w.resize(358, 371);
    if (label)
        (new QLabel(QStringLiteral("Contabilizar recibos"), &w))->move(8, 8);
    w.show();
    return QApplication::exec();
}
