#pragma once
// Small text helpers of the data layer (ASCII case rules, as the driver's).
#include <string>

namespace dbx {

std::string lower(std::string s);
bool sameText(const std::string& a, const std::string& b);
std::string trim(const std::string& s); // blanks and control characters
// Trailing blanks, control characters and full stops removed.
std::string trimEndForClient(std::string s);

} // namespace dbx
