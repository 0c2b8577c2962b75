#pragma once

class QSaveFile;

namespace print {

// Puts a QSaveFile's finished file in place of its target, or drops it and returns false when any
// of it could not be written. The buffer is flushed and checked first: QSaveFile::commit() alone
// can put a file cut short by a failed last write (a full disk) in place and report success.
bool commitWhole(QSaveFile& file);

}  // namespace print
