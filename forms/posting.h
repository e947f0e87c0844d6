#pragma once
#include <string>

#include "plat/datefmt.h"

namespace plovex {

// The text as an SQL string literal: in single quotes, inner quotes doubled.
std::string QuotedStr(const std::string& text);

// The select that posts one date's receipts to the ordinary or the NIIF
// books; the date goes through the process-wide short date format.
std::string postingSelect(bool niif, const plat::Date& date);

} // namespace plovex
