// Layouts of the shared masters and of the item-master tables. Every program reaches their fields
// by name; the order is the one in which the master converter creates them.

#include <string>
#include <utility>

#include "core/schema.h"
#include "core/schema_detail.h"

namespace core::detail {

namespace {

// Moves the parts into one definition. The key is given only as a count, so the key fields have to
// stand first in the list: a count of 2 makes the first two fields the key. Moving another field
// to the front changes the key without any error here.
db::TableDef table(std::string_view fileName, std::vector<db::FieldDef> fields, int keyFieldCount,
                   std::vector<db::IndexDef> indexes = {}) {
    db::TableDef def;
    def.name = std::string(fileName);
    def.fields = std::move(fields);
    def.keyFieldCount = keyFieldCount;
    def.indexes = std::move(indexes);
    return def;
}

// Master tables of two fields: a 16-bit code and a name.
db::TableDef codeAndName(std::string_view fileName, const char* code, const char* name, int width) {
    // The count of 1 makes the code alone the key, so a code can occur once in such a table.
    return table(fileName, {int16(code), text(name, width)}, 1);
}

}  // namespace

// The caller receives the layouts by position, so each push keeps the place its table has in
// masterTableDefs(); a new master goes where that list expects it.
std::vector<db::TableDef> masterLayouts() {
    std::vector<db::TableDef> tables;
    // The second index orders by fCD2 first and by the key fTeiCD within equal values. For
    // example, (1, 20) comes before (1, 30), and both come before (2, 5). The key is an integer
    // here, while the estimate header holds its fTeiCD as text of width 4, so comparing the two
    // takes a conversion.
    tables.push_back(table(tablefile::M8TIS,
                           {
                               int32("fTeiCD"),
                               text("fTei1", 64),
                               text("fTei2", 64),
                               text("fAdd1", 64),
                               text("fAdd2", 64),
                               text("fTel1", 15),
                               text("fTel2", 15),
                               text("fYubin", 8),
                               int32("fTRitsu"),
                               int16("fHasu"),
                               int32("fPNo"),
                               int16("fCD2"),
                           },
                           1, {index("ix2", {"fCD2", "fTeiCD"})}));
    tables.push_back(codeAndName(tablefile::M8GRP, "fCD", "fMei", 64));
    // Written out instead of using codeAndName because this code is 32 bits wide and that helper
    // makes a 16-bit one.
    tables.push_back(table(tablefile::M6TNT, {int32("fTanCD"), text("fTMei", 20)}, 1));
    // This table and the next share their field names and differ in width: 64 is the width of
    // fBikou in the estimate header, 30 that of fBikou in the detail line. Widening one side alone
    // lets a text be stored that the other cannot hold.
    tables.push_back(codeAndName(tablefile::M6BCO, "fBikCD", "fBikou", 64));
    tables.push_back(codeAndName(tablefile::M8MBC, "fBikCD", "fBikou", 30));
    // The width 4 equals that of fTani in the detail line and in the item master, so a name from
    // here fits both.
    tables.push_back(codeAndName(tablefile::M6TANI, "fCode", "fMei", 4));
    tables.push_back(codeAndName(tablefile::M6KOM, "fCD", "fMei", 64));
    tables.push_back(table(tablefile::M6FUK,
                           {
                               int16("fCD"),
                               text("fMei", 20),
                               text("fSiki1", 50),
                               text("fSiki2", 50),
                               int16("fMaru1"),
                               int16("fMaru2"),
                           },
                           1));
    tables.push_back(table(tablefile::M7HINCD,
                           {
                               int16("fCD"),
                               text("fMei", 30),
                               int16("fRi1"),
                               int16("fRi2"),
                               int16("fFTanCD"),
                               text("fKakeMei1", 32),
                               text("fKakeMei2", 32),
                               text("fKakeMei3", 32),
                               text("fKakeMei4", 32),
                               text("fKakeMei5", 32),
                               real("fHokyu"),
                           },
                           1));
    // The only master with a key of two fields. Rows of one fCD1 lie together, ordered by fCD2,
    // and neither field is unique alone: (1, 5) and (2, 5) are two different rows.
    tables.push_back(table(tablefile::M6KIS,
                           {
                               int16("fCD1"),
                               int32("fCD2"),
                               text("fMei", 14),
                               int16("fSyuTai"),
                               int16("fHSyuS"),
                               int16("fHSyuE"),
                               int32("fHinS1"),
                               int32("fHinE1"),
                               int32("fHinS2"),
                               int32("fHinE2"),
                               text("fSiki1", 26),
                               int16("fMaru1"),
                               text("fSiki2", 26),
                               int16("fMaru2"),
                               int16("fKeiKu"),
                           },
                           2));
    // The six texts fMei1 to fMei6 agree in number and width with fJyo1 to fJyo6 of the estimate
    // header, ten characters each.
    tables.push_back(table(tablefile::M6JYOMEI,
                           {
                               int16("fCD"),
                               text("fMei", 20),
                               text("fMei1", 10),
                               text("fMei2", 10),
                               text("fMei3", 10),
                               text("fMei4", 10),
                               text("fMei5", 10),
                               text("fMei6", 10),
                           },
                           1));
    // The fields are set four to a line, and their order runs along each line before going down,
    // so fMei is the second field and fTaniM the fifth. After the 16-bit key all of them are text.
    tables.push_back(
        table(tablefile::M8PRH,
              {
                  int16("fCD"),       text("fMei", 20),     text("fHinM", 64),    text("fSuM", 6),
                  text("fTaniM", 4),  text("fTanM", 12),    text("fKinM", 12),    text("fBiM", 30),
                  text("fHBanM", 16), text("fGyoM", 3),     text("fHyoM", 12),    text("fMoji1", 30),
                  text("fMoji2", 30), text("fImgM", 12),    text("fYMDM", 12),    text("fKaMeiM", 30),
                  text("fURLM", 30),  text("fExpCD1M", 30), text("fExpCD2M", 30), text("fBi2M", 30),
                  text("fHin2M", 30), text("fHin3M", 30),   text("fTeiTanM", 12), text("fTeiKinM", 12),
              },
              1));
    tables.push_back(codeAndName(tablefile::M6HAT, "fCD", "fMei", 64));
    // The key is 16 bits wide, like fSyaCD in the estimate header and in the settings record.
    tables.push_back(table(tablefile::M8SYA,
                           {
                               int16("fCD"),
                               text("fMei1", 32),
                               text("fMei2", 32),
                               text("fMei3", 32),
                               text("fAdd1", 32),
                               text("fAdd2", 32),
                               text("fTel1", 15),
                               text("fTel2", 15),
                               text("fYubin", 8),
                               text("fMail", 32),
                               text("fURL", 128),
                           },
                           1));
    return tables;
}

// Here too the order of the pushes is what the caller relies on: M7HIMST, then M8HINMEI, then
// M6HINSET.
std::vector<db::TableDef> itemMasterLayouts() {
    std::vector<db::TableDef> tables;
    tables.push_back(table(tablefile::M7HIMST, {int16("fCD"), text("fMei", 60), int16("fHinsyu")}, 1));
    // The index on fHinban ignores case, so "ab-1" and "AB-1" are the same entry to a search, and
    // as it is not unique, several items may carry one value. The key fCD is the number that
    // M6HINSET stores in fHinCD, so both must keep the same integer width.
    tables.push_back(
        table(tablefile::M8HINMEI,
              {
                  int32("fCD"),        text("fMei", 80),    text("fTani", 4),   real("fTanka"),
                  real("fGenka"),      real("fKake1"),      real("fKake2"),     real("fKake3"),
                  real("fKake4"),      real("fKake5"),      int16("fHinsyu"),   text("fHinban", 64),
                  int32("fColor"),     text("fType1", 1),   int16("fLMode"),    int16("fPen"),
                  int16("fLine"),      int16("fClip"),      text("fSymbol", 8), text("fSetFlg", 1),
                  text("fURL", 128),   binary("fImage", 1), text("fTiiki", 20), text("fExpCD1", 32),
                  text("fExpCD2", 18), real("fHokyu"),      int16("fRi1"),      int16("fRi2"),
                  real("fTeika"),
              },
              1, {index("ix2", {"fHinban"}, true)}));
    // The key is fCD with fGyo, so a range on fCD alone yields the rows of one set in row order.
    // The index named fHinCD goes the other way, from an item to the sets that hold it. The set
    // functions in setitems.cpp open it under exactly this name, so it cannot be renamed here
    // alone.
    tables.push_back(table(tablefile::M6HINSET,
                           {
                               int32("fCD"),
                               int16("fGyo"),
                               int32("fHinCD"),
                               int16("fbai"),
                               int32("foCD"),
                               int32("foHinCD"),
                           },
                           2, {index("fHinCD", {"fHinCD"})}));
    return tables;
}

}  // namespace core::detail
