#pragma once
#include <string>

namespace plat {

struct Date {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
};

// The process-wide format settings that turn a date into text.
// The short date format reads y, m and d runs (yyyy, yy, mm, m, dd, d);
// "/" stands for the date separator; any other character is copied.
struct FormatSettings {
    char DateSeparator = '/';
    std::string ShortDateFormat = "yyyy/mm/dd";
};

// Fills the settings from the user's locale; the program's entry calls it once.
void initFormatSettingsFromLocale();

// The settings in force; the window's create handler changes them.
FormatSettings& formatSettings();
void setDateFormat(char dateSeparator, const std::string& shortDateFormat);

// The date in the short date format.
std::string DateToStr(const Date& date);

} // namespace plat
