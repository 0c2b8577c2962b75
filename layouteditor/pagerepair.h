#pragma once

#include <string>
#include <vector>

#include "layouteditor/layoutdocument.h"

namespace layouteditor {

// The page values of a layout just read from a file, held to what the page design dialog lets a
// user type: a length or count the dialog refuses (a negative one) is emptied, a custom paper left
// without a size becomes A4, and a layout whose detail rows alone are longer than the paper keeps
// the rows that fit under its bands. A band longer than the paper is kept and named. Answers one
// line for the user per value, naming the field and the value; none for a layout that passed.
std::vector<std::string> RepairReadPageValues(LayoutDocument& layout);

}  // namespace layouteditor
