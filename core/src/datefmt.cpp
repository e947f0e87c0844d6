/*
 * Builds a short date format from the user's locale and writes dates with it. The settings are one
 * function-local FormatSettings: initFormatSettingsFromLocale replaces it, setDateFormat
 * overwrites it, and DateToStr reads it on each call, so any change reaches every later date. Both
 * locale readers produce the same tokens, y, m and d runs with "/" where the locale's separator
 * stood.
 */
#include "plat/datefmt.h"

#include <cstdio>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace plat {
namespace {

// Turns the locale's own pattern into the short date format's tokens, with
// the locale's separator written as "/".
#ifdef _WIN32
FormatSettings fromLocale()
{
    FormatSettings s;
    char sep[8] = {};
    char fmt[128] = {};
    // The returned count includes the closing NUL, so more than 1 means non-empty text.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, sep, sizeof sep) > 1)
        s.DateSeparator = sep[0];
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, fmt, sizeof fmt) > 1) {
        std::string out;
        for (const char* p = fmt; *p; ++p) {
            char c = *p;
            // Capitals are lowered: dd.MM.yyyy with separator '.' becomes dd/mm/yyyy.
            if (c == s.DateSeparator)
                c = '/';
            else if (c == 'M' || c == 'Y' || c == 'D')
                c = static_cast<char>(c - 'A' + 'a');
            out += c;
        }
        s.ShortDateFormat = out;
    }
    return s;
}
#else
FormatSettings fromLocale()
{
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc)
        loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    // When the environment's locale fails, C is tried; if that also fails, a fixed pattern stands
    // in.
    std::string_view pattern = loc ? nl_langinfo_l(D_FMT, loc) : "%m/%d/%y";
    FormatSettings s;
    std::string out;
    bool separatorSeen = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // %d.%m.%Y gives dd/mm/yyyy with '.' as the separator; %e, which is unpadded, becomes a
        // single d.
        if (c == '%' && i + 1 < pattern.size()) {
            switch (pattern[++i]) {
            case 'd': out += "dd"; break;
            case 'e': out += 'd'; break;
            case 'm': out += "mm"; break;
            case 'y': out += "yy"; break;
            case 'Y': out += "yyyy"; break;
            case 'D': out += "mm/dd/yy"; break;
            case 'F': out += "yyyy-mm-dd"; break;
            default: break; // names of days and months, era forms: not short-date tokens
            }
        } else if (c == '/' || c == '.' || c == '-') {
            // Only the first of / . - sets the separator; a different one met later is copied as
            // itself.
            if (!separatorSeen) {
                s.DateSeparator = c;
                separatorSeen = true;
            }
            out += c == s.DateSeparator ? '/' : c;
        } else {
            out += c;
        }
    }
    // The pattern points into loc's data, so it has been fully copied into out before the locale
    // is freed.
    if (loc)
        freelocale(loc);
    s.ShortDateFormat = out;
    return s;
}
#endif

void appendNumber(std::string& out, int value, int digits)
{
    char buf[16];
    // Zero-padded to `digits` places: with 1, day 5 gives 5; with 2, it gives 05.
    std::snprintf(buf, sizeof buf, "%0*d", digits, value);
    out += buf;
}

} // namespace

FormatSettings& formatSettings()
{
    static FormatSettings settings;
    return settings;
}

void initFormatSettingsFromLocale() { formatSettings() = fromLocale(); }

void setDateFormat(char dateSeparator, const std::string& shortDateFormat)
{
    auto& s = formatSettings();
    s.DateSeparator = dateSeparator;
    s.ShortDateFormat = shortDateFormat;
}

std::string DateToStr(const Date& date)
{
    const FormatSettings& s = formatSettings();
    const std::string& f = s.ShortDateFormat;
    std::string out;
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower == 'y' || lower == 'm' || lower == 'd') {
            std::size_t n = 0;
            // A run counts letters of either case. With 2024, yy gives 24 and yyyy gives 2024;
            // d/m/yy with separator '.' turns 2024-03-05 into 5.3.24.
            while (i < f.size() && (f[i] == lower || f[i] == lower - 'a' + 'A')) {
                ++n;
                ++i;
            }
            if (lower == 'y')
                n <= 2 ? appendNumber(out, date.year % 100, 2) : appendNumber(out, date.year, 4);
            else
                appendNumber(out, lower == 'm' ? date.month : date.day, n == 1 ? 1 : 2);
        } else if (c == '\'' || c == '"') {
            // Quoted text is copied without its quotes; an unclosed quote copies to the end.
            const std::size_t end = f.find(c, i + 1);
            const std::size_t stop = end == std::string::npos ? f.size() : end;
            out.append(f, i + 1, stop - i - 1);
            i = stop == f.size() ? stop : stop + 1;
        } else {
            out += c == '/' ? s.DateSeparator : c;
            ++i;
        }
    }
    return out;
}

} // namespace plat
