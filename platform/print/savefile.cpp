/*
 * Commits a save file only once its flushed buffer shows no write error.
 */
#include "platform/print/savefile.h"

#include <QSaveFile>

namespace print {

bool commitWhole(QSaveFile& file) {
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace print
