#pragma once
#include "platgui/form.h"

namespace platgui {

// The setup of a form from a Qt Designer file read when the form is created,
// in place of one compiled in: for layouts written at run time. Raises
// plat::Exception when the file cannot be read.
TForm::SetupUi layoutFile(const QString& path);

} // namespace platgui
