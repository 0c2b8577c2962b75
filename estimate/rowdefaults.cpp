#include "estimate/rowdefaults.h"

#include "platform/db/table.h"

namespace estimate {

void ZeroNullNumbers(db::Table& table) {
    for (int i = 0; i < table.fieldCount(); ++i) {
        db::Field f = table.field(i);
        if (!f.isNull()) {
            continue;
        }
        switch (f.type()) {
            case db::FieldType::Int16:
            case db::FieldType::Int32:
                f.setInteger(0);
                break;
            case db::FieldType::Float:
            case db::FieldType::Money:
                f.setFloat(0);
                break;
            default:
                break;
        }
    }
}

}  // namespace estimate
