#include "platgui/boxes.h"

#include "platgui/ansi.h"
#include "platgui/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>

namespace platgui {

plat::DialogHook messageBoxHook()
{
    return [](plat::DialogKind kind, const std::string& utf8Text) {
        const auto icon = kind == plat::DialogKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
        // No parent: the box centres itself on the screen and holds the whole application.
        QMessageBox box(icon, applicationTitle(), fromMessageText(utf8Text));
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        // The window the box interrupted gets the activation back, also where
        // no window manager hands it back (a bare X server, offscreen).
        QPointer<QWidget> interrupted = QApplication::activeWindow();
        box.exec();
        if (interrupted)
            interrupted->activateWindow();
    };
}

} // namespace platgui
