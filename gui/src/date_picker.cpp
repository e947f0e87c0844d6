#include "platgui/date_picker.h"

#include "platgui/controls.h"

#include <QLineEdit>
#include <QLocale>

namespace platgui {

// A month name or a two-digit year would not do in so narrow a box.
DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(numericDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat)));
    // A ten-character date only just fits beside the drop-down button at
    // the stored width; the edit field's own inner padding would cut off
    // its last pixels, so give back half of it.
    lineEdit()->setTextMargins(-1, 0, -1, 0);
}

bool DatePicker::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}

} // namespace platgui
