/*
 * Answers with a constant; nothing on the machine is probed.
 */
#include "export/excelinstalled.h"

namespace exports {

bool IsExcelInstalled() {
    return true;
}

}  // namespace exports
