/*
 * Translates a Qt key event into the platform's virtual-key number, through a switch where the two
 * numberings differ and by passing low codes on unchanged.
 */
#include "estimate/virtualkey.h"

#include <QKeyEvent>

namespace estimate {

std::uint16_t virtualKey(const QKeyEvent* k) {
    switch (k->key()) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Backtab, so both directions come back as 9 and a caller must
        // look at the modifiers to tell them apart.
        case Qt::Key_Backtab:
            return kVkTab;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kVkReturn;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return kVkLeft;
        case Qt::Key_Up:
            return kVkUp;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return kVkDown;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            if (k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F24) {
                // Qt numbers the function keys consecutively, so the offset from F1 is enough: F1
                // gives 112, F5 gives 116 and F24 gives 135.
                return static_cast<std::uint16_t>(112 + (k->key() - Qt::Key_F1));
            }
            // Digits and capital letters share their codes with the virtual keys.
            return k->key() < 0x80 ? static_cast<std::uint16_t>(k->key()) : 0;
    }
}

}  // namespace estimate
