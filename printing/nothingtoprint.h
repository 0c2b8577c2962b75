// A run that finds nothing to print: no row in the range asked for. It begins no print job and
// opens no preview; the dialog that asked says so, so an empty run is never taken for one that
// failed without a word.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace printing {

inline constexpr std::string_view kNothingToPrintMessage = "\r\n印刷するデータがありません";

class NothingToPrint : public std::runtime_error {
public:
    NothingToPrint() : std::runtime_error(std::string(kNothingToPrintMessage)) {}
};

}  // namespace printing
