// Run under a day-first locale (see CMakeLists.txt): the settings made at
// start must win over what the locale gave.
#include "plat/datefmt.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(DateSettings, PostingDateIgnoresDayFirstLocale)
{
    plat::initFormatSettingsFromLocale();
    // Proves the process really started day-first; a missing locale fails here.
    ASSERT_EQ(plat::formatSettings().ShortDateFormat.substr(0, 2), "dd");
    EXPECT_EQ(plat::DateToStr({2026, 5, 25}), "25/05/26");

    plat::setDateFormat('/', "yyyy/mm/dd");
    EXPECT_EQ(plat::DateToStr({2026, 5, 25}), "2026/05/25");

    std::setlocale(LC_ALL, "C"); // the locale changing while the program runs
    EXPECT_EQ(plat::DateToStr({2026, 5, 25}), "2026/05/25");
}

TEST(DateSettings, FormatTokens)
{
    struct Case {
        char separator;
        const char* format;
        plat::Date date;
        const char* text;
    };
    const Case cases[] = {
        {'/', "yyyy/mm/dd", {2026, 1, 2}, "2026/01/02"},
        {'-', "yyyy/mm/dd", {2026, 12, 31}, "2026-12-31"},
        {'.', "d/m/yy", {2009, 3, 4}, "4.3.09"},
        {'/', "dd/MM/yyyy", {2026, 5, 25}, "25/05/2026"},
        {'/', "yyyy 'de' m", {2026, 5, 25}, "2026 de 5"},
        {'/', "y/m/d", {2026, 11, 7}, "26/11/7"},
        {'/', "yyyy/mm/dd", {33, 5, 25}, "0033/05/25"},
    };
    for (const auto& c : cases) {
        plat::setDateFormat(c.separator, c.format);
        EXPECT_EQ(plat::DateToStr(c.date), c.text) << c.format;
    }
}

} // namespace
