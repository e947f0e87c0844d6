#include "platgui/date_picker.h"

#include "platgui/controls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace platgui {

namespace {

// A year typed short, completed by the Windows default two-digit-year rule:
// 00-29 are 2000-2029 and 30-99 are 1930-1999 (the default window ends at
// 2029). From 100 on a year is taken as written.
int completedYear(int year)
{
    return year < 30 ? 2000 + year : year < 100 ? 1900 + year : year;
}

} // namespace

// A month name or a two-digit year would not do in so narrow a box.
DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(numericDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat)));
    // A ten-character date only just fits beside the drop-down button at
    // the stored width; the edit field's own inner padding would cut off
    // its last pixels, so give back half of it.
    lineEdit()->setTextMargins(-1, 0, -1, 0);
    // Three digits typed on the way to four show a year from 100 on, and the
    // date read then must be that year, not the one before the typing: the
    // value may go down to the toolkit's own floor. No receipts fall in such
    // a year, so F2 pressed then posts nothing rather than another date.
    setMinimumDate(QDate(100, 1, 1));
}

QDate DatePicker::shownDate(const QString& text) const
{
    int yearDigits = 0;
    return readText(text, yearDigits);
}

QDate DatePicker::readText(const QString& text, int& yearDigits) const
{
    const QString format = displayFormat();
    const qsizetype size = format.size();
    int day = 0, month = 0, year = -1;
    qsizetype at = 0;
    auto literal = [&](QChar c) {
        if (at >= text.size() || text[at] != c)
            return false;
        ++at;
        return true;
    };
    for (qsizetype i = 0; i < size;) {
        const QChar c = format[i];
        if (c == u'd' || c == u'M' || c == u'y') {
            while (i < size && format[i] == c)
                ++i;
            const qsizetype most = c == u'y' ? 4 : 2;
            qsizetype n = 0;
            while (n < most && at + n < text.size() && text[at + n] >= u'0' && text[at + n] <= u'9')
                ++n;
            if (n == 0)
                return {};
            const int value = text.mid(at, n).toInt();
            at += n;
            if (c == u'y')
                yearDigits = int(n);
            (c == u'd' ? day : c == u'M' ? month : year) = value;
        } else if (c == u'\'') {
            // Quoted text, in which '' is a quote; '' outside quotes is one too.
            qsizetype j = i + 1;
            if (j < size && format[j] == u'\'') {
                if (!literal(u'\''))
                    return {};
                i = j + 1;
                continue;
            }
            for (; j < size; ++j) {
                if (format[j] == u'\'') {
                    if (j + 1 < size && format[j + 1] == u'\'') {
                        if (!literal(u'\''))
                            return {};
                        ++j;
                        continue;
                    }
                    break;
                }
                if (!literal(format[j]))
                    return {};
            }
            i = j + 1;
        } else {
            if (!literal(c))
                return {};
            ++i;
        }
    }
    if (at != text.size() || year < 0)
        return {};
    const QDate date(completedYear(year), month, day);
    if (!date.isValid() || date < minimumDate() || date > maximumDate())
        return {};
    return date;
}

// The toolkit takes a year below its floor as unfinished and keeps the old
// date, while the text already shows the new one; here such a year counts at
// once, read as above, and the text stays as typed until the picker is left.
//
// Once a digit of a year shorter than four has counted, the toolkit asks
// again whether the text is finished, to move on to the next section when it
// is: the year is not, as the clerk may be on the way to four digits.
QValidator::State DatePicker::validate(QString& input, int& pos) const
{
    const QValidator::State state = QDateEdit::validate(input, pos);
    if (state == QValidator::Invalid)
        return state;
    int yearDigits = 0;
    const QDate shown = readText(input, yearDigits);
    if (!shown.isValid())
        return state;
    if (typingYear_ && yearDigits < 4 && shown == date())
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

QDateTime DatePicker::dateTimeFromText(const QString& text) const
{
    const QDate shown = shownDate(text);
    if (shown.isValid())
        return QDateTime(shown, time());
    return QDateEdit::dateTimeFromText(text);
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

void DatePicker::focusOutEvent(QFocusEvent* e)
{
    completeYear();
    forgetTyping();
    QDateEdit::focusOutEvent(e); // writes the whole year into the text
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
            // The year: the toolkit's own entry; a short year counts at
            // once (validate), a day kept for it once the year is whole.
            const int before = currentSectionIndex();
            typingYear_ = true;
            QDateEdit::keyPressEvent(e);
            typingYear_ = false;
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
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        completeYear(); // the toolkit then writes the whole year into the text
    forgetTyping();
    QDateEdit::keyPressEvent(e);
}

// A day typed beyond the month shown waits for the whole year before it
// counts, so that a short year typed on the way to four digits does not
// rewrite the text under the cursor; the year is whole once the picker is
// left or Enter is pressed, and so the day typed counts then.
void DatePicker::completeYear()
{
    const QDate shown = shownDate(lineEdit()->text());
    if (!shown.isValid() || typedDay_ <= shown.day() || shown != date())
        return;
    const int day = qMin(typedDay_, shown.daysInMonth());
    if (day != shown.day())
        setDate(QDate(shown.year(), shown.month(), day));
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
