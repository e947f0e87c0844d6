#include "platgui/controls.h"

#include "plat/exception.h"

#include <QComboBox>
#include <QImage>
#include <QPixmap>

namespace platgui {
namespace {
const char* const kOutsideText = "platguiComboText";
}

void setComboText(QComboBox* box, const QString& text)
{
    const int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setProperty(kOutsideText, i < 0 ? QVariant(text) : QVariant());
    box->setPlaceholderText(i < 0 ? text : QString());
    box->setCurrentIndex(i);
}

QString comboText(const QComboBox* box)
{
    if (box->currentIndex() >= 0)
        return box->currentText();
    return box->property(kOutsideText).toString();
}

QIcon glyphIcon(const QString& path)
{
    QImage image(path);
    if (image.isNull())
        throw plat::Exception("Cannot read the picture " + path.toStdString());
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == transparent)
                line[x] = 0;
    }
    return QIcon(QPixmap::fromImage(image));
}

std::uint16_t virtualKey(int k)
{
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return std::uint16_t(112 + (k - Qt::Key_F1));
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return std::uint16_t(k);
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

} // namespace platgui
