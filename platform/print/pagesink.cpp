/*
 * Turns sheet lengths into whole device pixels.
 */
#include "platform/print/pagesink.h"

#include <cmath>

namespace print {

int tenthMmToPixels(double tenthMm, int dpi) {
    // An inch is 254 tenths: 2100 at 600 dpi gives 4960.6, so 4961.
    return static_cast<int>(std::lround(tenthMm * dpi / 254.0));
}

}  // namespace print
