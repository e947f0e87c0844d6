#pragma once
#include <QDateEdit>

namespace platgui {

// A date picker as a Windows one behaves: one stop of the tab order (the
// arrow keys, not Tab, move between its day, month and year), showing the
// system's short date form made numeric with the whole year.
class DatePicker : public QDateEdit {
public:
    explicit DatePicker(QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

} // namespace platgui
