#pragma once
#include <QIcon>
#include <QString>
#include <cstdint>

class QComboBox;

namespace platgui {

// A drop-down list can be given a text that is none of its entries; the box
// then shows it with nothing selected, and comboText gives it back.
void setComboText(QComboBox* box, const QString& text);
QString comboText(const QComboBox* box);

// A button picture whose bottom-left pixel's colour is drawn transparent;
// the icon's disabled form is greyed.
QIcon glyphIcon(const QString& path);

// The Windows virtual-key code of a Qt key (F2 is 113, Esc 27); 0 for keys
// without one.
std::uint16_t virtualKey(int qtKey);

} // namespace platgui
