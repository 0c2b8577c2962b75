#include "export/excelinstalled.h"

namespace exports {

bool IsExcelInstalled() {
    return false;
}

}  // namespace exports
