/*
 * ASCII-only case folding, case-blind comparison and trimming of every byte at or below the space;
 * bytes above 127 are never changed or trimmed.
 */
#include "text.h"

#include <algorithm>

namespace dbx {

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool sameText(const std::string& a, const std::string& b)
{
    // Lengths are compared first, so strings of different size are never lowered.
    return a.size() == b.size() && lower(a) == lower(b);
}

static bool blank(unsigned char c) { return c <= ' '; }

std::string trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && blank(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && blank(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string trimEndForClient(std::string s)
{
    while (!s.empty() && (blank(static_cast<unsigned char>(s.back())) || s.back() == '.'))
        s.pop_back();
    return s;
}

} // namespace dbx
