#include "platgui/date_picker.h"

#include "platgui/controls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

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

// The toolkit opens the calendar only from a press on its button; the same
// press, made on the button's own spot, opens it from the keyboard.
void DatePicker::showCalendar()
{
    if (!calendarPopup() || isReadOnly() || !isEnabled())
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(this);
    opt.editable = true;
    opt.subControls = QStyle::SC_All;
    const QPointF at = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QDateEdit::mousePressEvent(&press);
}

bool DatePicker::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}

void DatePicker::focusInEvent(QFocusEvent* e)
{
    QDateEdit::focusInEvent(e);
    forgetTyping();
    // The toolkit selects the last section when entered backwards; a date is
    // typed from its first whichever way the clerk came in.
    if (e->reason() == Qt::BacktabFocusReason)
        selectSection(0);
}

void DatePicker::mousePressEvent(QMouseEvent* e)
{
    forgetTyping();
    QDateEdit::mousePressEvent(e);
}

void DatePicker::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if ((key == Qt::Key_F4 && mods == Qt::NoModifier) || (key == Qt::Key_Down && mods == Qt::AltModifier)) {
        e->accept();
        forgetTyping();
        showCalendar();
        return;
    }
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && (mods & Qt::AltModifier)) {
        e->accept(); // the toolkit would step the date
        return;
    }
    // Shift alone comes before a separator that needs it on some keyboards.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_Meta) {
        QDateEdit::keyPressEvent(e);
        return;
    }

    const QString text = e->text();
    if (!isReadOnly() && text.size() == 1 && !(mods & ~Qt::ShiftModifier)) {
        const QChar c = text.front();
        if (c >= u'0' && c <= u'9') {
            if (typeDigit(c.unicode() - u'0')) {
                e->accept();
                return;
            }
            // The year: the toolkit's own entry, which waits for all its
            // digits before it changes the date.
            const int before = currentSectionIndex();
            QDateEdit::keyPressEvent(e);
            movedOn_ = currentSectionIndex() != before;
            const QDate now = date();
            if (typedDay_ > now.day() && lineEdit()->text() == textFromDateTime(dateTime())) {
                const int day = qMin(typedDay_, now.daysInMonth());
                if (day != now.day()) {
                    const int cursor = lineEdit()->cursorPosition();
                    setDate(QDate(now.year(), now.month(), day));
                    lineEdit()->setCursorPosition(cursor);
                }
            }
            return;
        }
        if (c.isPrint() && !c.isLetterOrNumber()) {
            e->accept();
            if (movedOn_) {
                movedOn_ = false;
                return;
            }
            digits_.clear();
            const int next = currentSectionIndex() + 1;
            if (next < sectionCount()) {
                interpretText(); // what was typed counts before the section is left
                selectSection(next);
            }
            return;
        }
    }
    forgetTyping();
    QDateEdit::keyPressEvent(e);
}

// A digit typed into the day or the month. The value counts at once, so the
// date read at any moment is the one shown; a day that the month shown
// cannot hold is kept for the month and year that follow, the date
// meanwhile showing the month's last day.
bool DatePicker::typeDigit(int digit)
{
    const int index = currentSectionIndex();
    const Section section = sectionAt(index);
    if (section != DaySection && section != MonthSection)
        return false;
    if (index != digitsSection_) {
        digits_.clear();
        digitsSection_ = index;
    }
    const int most = section == DaySection ? 31 : 12;
    QString typed = digits_ + QChar(u'0' + digit);
    if (typed.toInt() > most || (typed.size() == 2 && typed.toInt() == 0))
        typed = QString(QChar(u'0' + digit)); // no such day or month: start over with this digit
    const int value = typed.toInt();
    if (value > 0) {
        const QDate now = date();
        int month = now.month();
        int day = typedDay_ > 0 ? typedDay_ : now.day();
        if (section == DaySection)
            day = typedDay_ = value;
        else
            month = value;
        // The edit would keep the old selection's length over the new text,
        // which can reach across a separator and lose the section.
        lineEdit()->deselect();
        setDate(QDate(now.year(), month, qMin(day, QDate(now.year(), month, 1).daysInMonth())));
    }
    // Full when no further digit could follow.
    const bool full = typed.size() == 2 || value * 10 > most;
    digits_ = full ? QString() : typed;
    movedOn_ = full && index + 1 < sectionCount();
    selectSection(movedOn_ ? index + 1 : index);
    return true;
}

void DatePicker::selectSection(int index)
{
    setSelectedSection(sectionAt(index));
}

void DatePicker::forgetTyping()
{
    digits_.clear();
    digitsSection_ = -1;
    typedDay_ = 0;
    movedOn_ = false;
}

} // namespace platgui
