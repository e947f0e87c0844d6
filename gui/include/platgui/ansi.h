#pragma once
#include <QString>
#include <string>

namespace platgui {

// The program's own code keeps text as bytes of the ANSI code page; controls
// hold QString. On Windows that is the local 8-bit code page; elsewhere
// Latin-1, so that every byte is one character and back.
QString fromAnsi(const std::string& bytes);
std::string toAnsi(const QString& text);

} // namespace platgui
