/*
 * Builds the select text for one date: the date, quoted as an SQL literal, goes in as both first
 * and second arguments, with an empty third.
 */
#include "posting.h"

namespace plovex {

std::string QuotedStr(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        // Each quote is doubled, so a'b gives 'a''b'.
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

std::string postingSelect(bool niif, const plat::Date& date)
{
    const std::string day = QuotedStr(plat::DateToStr(date));
    return std::string(niif ? "select * from recibos_sin_contabilidad_niif(" : "select * from recibos_sin_contabilidad(")
        + day + ", " + day + ", '')";
}

} // namespace plovex
