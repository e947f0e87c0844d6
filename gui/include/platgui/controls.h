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

// A picture file made an icon as it stands.
QIcon pictureIcon(const QString& path);

// A date format of the toolkit's kind made numeric, as a Windows short date
// is: month names become two-digit months, the year gets four digits,
// weekday names go, and order and separator stay. A format that named its
// month joins day, month and year with its first punctuation mark, or "/".
QString numericDateFormat(const QString& format);

// The Windows virtual-key code of a Qt key (F2 is 113, Esc 27); 0 for keys
// without one.
std::uint16_t virtualKey(int qtKey);

} // namespace platgui
