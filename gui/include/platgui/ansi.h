#pragma once
#include <QString>
#include <string>

namespace platgui {

// The program's own code keeps text as bytes of the ANSI code page; controls
// hold QString. On Windows that is the local 8-bit code page; elsewhere
// Windows-1252 (plat/ansi.h), so that every byte is one character and back;
// a character with no byte in the code page becomes '?'.
QString fromAnsi(const std::string& bytes);
std::string toAnsi(const QString& text);

// A box's text: the program's own messages are UTF-8, while an error can
// carry ANSI text from the database or the file system (a path, a name).
// Valid UTF-8 is read as such, anything else as ANSI.
QString fromMessageText(const std::string& text);

} // namespace platgui
