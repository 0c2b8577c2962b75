/*
 * Builds the layout once, on first use, and returns that same object afterwards.
 */
#include "masters/unittable.h"

#include <string>

namespace masters {

const db::TableDef& TaniTblDef() {
    static const db::TableDef def{
        std::string(kTaniTbl), {{"fCD", db::FieldType::Int16, 0}, {"fTan", db::FieldType::Text, 4}}, 1, {}};
    return def;
}

}  // namespace masters
