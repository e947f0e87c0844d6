#pragma once
#include <QDateEdit>
#include <QString>

namespace platgui {

// A date picker as a Windows one behaves: one stop of the tab order (the
// arrow keys, not Tab, move between its day, month and year), showing the
// system's short date form made numeric with the whole year.
//
// Typing: a date typed as a clerk writes it, with or without separators,
// gives that date. Day and month take their digits here rather than in the
// toolkit's edit, which measures a typed day against the month shown
// (30 typed in February would become 3); the day typed is kept until the
// month and year typed after it can hold it. A separator (any punctuation or
// blank) moves to the next section and never out of the picker; right after
// a section has filled itself and moved on, it is taken as already done.
// Entering by Tab or Shift+Tab selects the first section. F4 and Alt+Down
// open the calendar; Alt+Up and Alt+Down never step the date.
//
// A year typed short is read as Windows reads it: below 100, by the two-digit
// year window; from 100 on, as written. The date read is always the one the
// text shows, even while the clerk is still typing the year: the window reads
// it on F2 or a click on the run button with the focus still here. The text
// gets its whole year when the picker is left or Enter is pressed.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);

    // Drops the calendar down, as the button beside the date does.
    void showCalendar();

    // The date that `text` shows under this picker's display format, the
    // year read as above; invalid unless every section holds a real date.
    QDate shownDate(const QString& text) const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool typeDigit(int digit);
    void selectSection(int index);
    void forgetTyping();
    void completeYear();
    QDate readText(const QString& text, int& yearDigits) const;

    QString digits_;          // digits typed so far into the current day or month
    int digitsSection_ = -1;  // the section they were typed into
    int typedDay_ = 0;        // the day typed in this entry, kept while the month cannot hold it
    bool movedOn_ = false;    // the last digit filled its section and moved to the next
    bool typingYear_ = false; // a digit of the year is being typed
};

} // namespace platgui
