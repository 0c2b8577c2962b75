#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// Report layouts written from a plain-text description: the layouts the program ships are kept
// as text in the repository and turned into layout files by the build.
//
// One statement a line; "#" starts a comment; values are numbers, comma-separated lists of
// numbers, or texts in double quotes. Lengths are tenths of a millimetre, font sizes points.
//
//   layout  kind=1 paper=1 margins=L,T,R,B start=S first=N style=P options=o1,...,o6
//           texts="carry","one page","brought forward" title-mode=1 title="..." last-only=0
//   design  n=1|2 header=H title=H detail=H footer=H rows=R
//   text    band=B design=D box=L,T,W,H align=left|right|center font="name",size[,style] "text"
//   item    band=B design=D box=L,T,W,H item=N align=... font=... [yen=1] [comma=1] [wrap=1]
//   rules   band=B design=D box=L,T,W,H rows=R columns=x1,x2,... [pen=W]
//
// A design that has objects of its own on page design 2 marks itself with "own=1" on its design
// statement. Rule columns are the positions of the inner borders, in tenths from the grid's left.
namespace layouteditor {

// A description that cannot be read; the text names the line.
class LayoutDescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The 225-byte records of the description, header first.
std::vector<std::string> LayoutRecordsFromDescription(const std::string& description);

}  // namespace layouteditor
