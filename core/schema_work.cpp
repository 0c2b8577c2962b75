// Layouts of the work folder: the estimate work tables, their clipboard copies, the settings
// record and the item-master location table.

#include <string>
#include <utility>

#include "core/schema.h"
#include "core/schema_detail.h"

namespace core::detail {

namespace {

// Appends `prefix` + n for n = first .. last.
template <typename Make>
void appendNumbered(std::vector<db::FieldDef>& fields, const std::string& prefix, int first, int last,
                    Make make) {
    // Both ends are included and the number is not padded: prefix "fJyo" with 2 and 6 appends the
    // five fields fJyo2 to fJyo6, and a tenth field ends in "10". When first is greater than last,
    // nothing is appended.
    for (int n = first; n <= last; ++n) {
        fields.push_back(make(prefix + std::to_string(n)));
    }
}

}  // namespace

// Serves both M8KENMEI and M8WKEN, so a change here alters the original and its copy alike. The
// fields before fKin fix the position of the amounts: 28 single fields, 10 fPPat, 5 fJyo, 8 single
// fields, 5 fRoumu and fSeiMei make 57, which is kHeaderFirstAmountIndex. Inserting or removing a
// field among them requires the same change to that constant.
db::TableDef headerLayout(std::string fileName) {
    db::TableDef def;
    def.name = std::move(fileName);
    auto& f = def.fields;
    f.push_back(text("fMisNo", 12));
    f.push_back(text("fNengo1", 4));
    f.push_back(int16("fYY1"));
    f.push_back(int16("fWa1"));
    f.push_back(int16("fMM1"));
    f.push_back(int16("fDD1"));
    f.push_back(text("fNengo2", 4));
    f.push_back(int16("fYY2"));
    f.push_back(int16("fWa2"));
    f.push_back(int16("fMM2"));
    f.push_back(int16("fDD2"));
    f.push_back(text("fTeiCD", 4));
    f.push_back(text("fTei1", 64));
    f.push_back(text("fTei2", 64));
    f.push_back(text("fHKu", 1));
    f.push_back(int16("fTRitsu"));
    f.push_back(int16("fHasu"));
    f.push_back(text("fJyo1", 10));
    f.push_back(text("fKMei", 64));
    f.push_back(text("fKBasyo", 64));
    f.push_back(text("fTanCD", 3));
    f.push_back(text("fTMei", 20));
    f.push_back(text("fPHyo", 1));
    f.push_back(text("fHyodai", 14));
    f.push_back(text("fJyuKu", 1));
    f.push_back(text("fZSyori", 1));
    f.push_back(int16("fZRitsu"));
    f.push_back(text("fZHasu", 1));
    // Ten texts of width 32, the same number and width as the fPPat group of the settings record,
    // so that group can be copied across by position.
    appendNumbered(f, "fPPat", 1, 10, [](std::string n) { return text(std::move(n), 32); });
    // fJyo1 stands much earlier, at position 17, while these five take 38 to 42. The six fields
    // therefore cannot be walked by position from fJyo1.
    appendNumbered(f, "fJyo", 2, 6, [](std::string n) { return text(std::move(n), 10); });
    f.push_back(text("fKigen", 64));
    f.push_back(text("fBikou", 64));
    f.push_back(text("fGaiyo", 64));
    f.push_back(text("fHarai", 64));
    f.push_back(text("fKeiCD", 1));
    f.push_back(text("fKeisyo", 6));
    f.push_back(text("fKeiKu", 1));
    f.push_back(text("fMemo", 64));
    // These are texts of width 6, while the five fRou fields of the settings record are floats, so
    // a value passing between them has to be converted.
    appendNumbered(f, "fRoumu", 1, 5, [](std::string n) { return text(std::move(n), 6); });
    f.push_back(text("fSeiMei", 42));
    // The fourteen amount columns (kHeaderFirstAmountIndex), then the tax and labour-factor sums.
    f.push_back(money("fKin"));
    f.push_back(money("fGenka"));
    // The first twelve names complete the amount group at positions 59 to 70, after fKin at 57 and
    // fGenka at 58. The last three, from fZei on, lie outside it, so they must stay behind
    // fTa2Gen.
    for (const char* name : {"fZai", "fZGen", "fRKin", "fRGen", "fKKin", "fKGen", "fTa0Kin", "fTa0Gen",
                             "fTa1Kin", "fTa1Gen", "fTa2Kin", "fTa2Gen", "fZei", "fBuKin", "fBuGen"}) {
        f.push_back(real(name));
    }
    // Fields from here on come after the amounts, so adding one below does not disturb the amount
    // positions.
    f.push_back(text("fID", 10));
    f.push_back(text("fPPatNo", 1));
    f.push_back(text("fZPatNo", 1));
    f.push_back(text("fGPatNo", 1));
    f.push_back(text("fMisNo2", 12));
    f.push_back(text("fPass", 255));
    f.push_back(int16("fSyaCD"));
    appendNumbered(f, "fPPatS", 1, 10, [](std::string n) { return logical(std::move(n)); });
    f.push_back(text("fTAdd1", 64));
    f.push_back(text("fTAdd2", 64));
    f.push_back(text("fTTel1", 15));
    f.push_back(text("fTTel2", 15));
    f.push_back(text("fTYubin", 8));
    f.push_back(real("fSouKin"));
    f.push_back(real("fZenSei"));
    f.push_back(real("fNyukin"));
    f.push_back(timestamp("fCrDate"));
    f.push_back(timestamp("fEdDate"));
    f.push_back(timestamp("fPrDate"));
    f.push_back(int16("fNyuKu"));
    f.push_back(real("fBuKin2"));
    f.push_back(real("fBuGen2"));
    f.push_back(int16("fGrpCD"));
    f.push_back(text("fGrpMei", 64));
    f.push_back(text("fYusen", 1));
    f.push_back(real("fTeiKin"));
    f.push_back(text("fTanKu", 1));
    def.keyFieldCount = 1;
    // IX1 leaves out fWa1, which lies between fYY1 and fMM1 in the row. The two code indexes are
    // on text fields and so order by character: "10" comes before "9" unless the codes are padded.
    def.indexes = {
        index("IX1", {"fYY1", "fMM1", "fDD1"}),
        index("fTanCD", {"fTanCD"}),
        index("fTeiCD", {"fTeiCD"}),
    };
    return def;
}

// Four fields precede fTKin, which puts it at position 4 as kItemFirstAmountIndex states. The key
// is the estimate number with fKouNo, so item numbers need to be unique only within one estimate.
db::TableDef itemLayout(std::string fileName) {
    db::TableDef def;
    def.name = std::move(fileName);
    auto& f = def.fields;
    f.push_back(text("fMisNo", 12));
    f.push_back(int16("fKouNo"));
    f.push_back(int16("fFLG"));
    f.push_back(int16("fOKouNo"));
    // The fourteen amount columns (kItemFirstAmountIndex).
    for (const char* name :
         {"fTKin", "fTGen", "fTZai", "fTZGen", "fTRou", "fTRGen", "fTKei", "fTKGen", "fTEKei", "fTEGen",
          "fTEKei1", "fTEGen1", "fTEKei2", "fTEGen2", "fTKake1", "fTKake2", "fTZei"}) {
        // Seventeen floats are appended, but only the first fourteen, positions 4 to 17, form the
        // amount group; fTKake1, fTKake2 and fTZei follow at 18 to 20.
        f.push_back(real(name));
    }
    f.push_back(int16("fPNo"));
    f.push_back(int16("fPrtCD"));
    f.push_back(real("fRouTan"));
    f.push_back(real("fRouGen"));
    f.push_back(int16("fLayout"));
    for (const char* name : {"fTSouKin", "fTNyukin", "fTKakeF1", "fTKakeF2", "fTTeiKin"}) {
        f.push_back(real(name));
    }
    f.push_back(int16("fPrtFlg"));
    def.keyFieldCount = 2;
    // Both indexes begin with fMisNo, so a search stays inside one estimate. They are not unique:
    // several items may share an fOKouNo or an fPrtCD. In KbnIX3 the disregard of case can only
    // affect fMisNo, since fPrtCD is an integer.
    def.indexes = {
        index("KbnIX2", {"fMisNo", "fOKouNo"}),
        index("KbnIX3", {"fMisNo", "fPrtCD"}, true),
    };
    return def;
}

// Shared by M8MEISAI and M8WMEI. Nineteen fields stand before fKin, so it falls at position 19,
// which kLineFirstAmountIndex repeats; a field added among them shifts the whole amount group.
db::TableDef lineLayout(std::string fileName) {
    db::TableDef def;
    def.name = std::move(fileName);
    auto& f = def.fields;
    f.push_back(text("fMisNo", 12));
    f.push_back(int16("fKouNo"));
    f.push_back(int16("fGyoNo"));
    f.push_back(text("fHinCD", 16));
    f.push_back(int16("fGyoKu"));
    f.push_back(int16("fHinsyu"));
    f.push_back(int32("fSHin"));
    // fHinban, fMei and fTani have the widths of the same fields in the item master, as do fURL,
    // fTiiki, fExpCD1 and fExpCD2 further down. Widen both sides together, or a text from the
    // master may no longer fit the line.
    f.push_back(text("fHinban", 64));
    f.push_back(text("fMei", 80));
    f.push_back(text("fMSu", 11));
    f.push_back(text("fGSu", 11));
    f.push_back(text("fTani", 4));
    f.push_back(real("fKake"));
    f.push_back(text("fMTan", 13));
    f.push_back(real("fMasTan"));
    f.push_back(text("fMGen", 13));
    f.push_back(real("fMasGen"));
    f.push_back(real("fMKake1"));
    f.push_back(real("fMKake2"));
    // The fourteen amount columns (kLineFirstAmountIndex): the amount is text, the rest float.
    f.push_back(text("fKin", 15));
    // Thirteen names for positions 20 to 32; with the text fKin they make up kAmountColumnCount.
    // Code that walks the group has to treat its first column as text.
    for (const char* name : {"fGen", "fZai", "fZGen", "fRoumu", "fRGen", "fKeihi", "fKGen", "fEKei", "fEGen",
                             "fEKei1", "fEGen1", "fEKei2", "fEGen2"}) {
        f.push_back(real(name));
    }
    f.push_back(text("fBikou", 30));
    f.push_back(int16("fRitsu1"));
    f.push_back(int16("fRitsu2"));
    f.push_back(int16("fKake1"));
    f.push_back(text("fTanStr", 12));
    f.push_back(text("fKinStr", 12));
    f.push_back(int16("fHikCD"));
    f.push_back(int16("fHatCD"));
    f.push_back(text("fURL", 128));
    f.push_back(binary("fImage", 1));
    for (const char* name : {"fRouTan", "fRouGen", "fSouTan", "fSouKin"}) {
        f.push_back(real(name));
    }
    f.push_back(timestamp("fDate"));
    // These continue fMKake1 and fMKake2 but are not adjacent to them: two positions after
    // fMKake1, at 17 + 2 = 19, lies fKin. Reach the five by name.
    appendNumbered(f, "fMKake", 3, 5, [](std::string n) { return real(std::move(n)); });
    f.push_back(text("fTiiki", 20));
    f.push_back(real("fHokyu"));
    f.push_back(text("fBikou2", 30));
    // This group counts from 0, so it has six fields, fKaMei0 to fKaMei5.
    appendNumbered(f, "fKaMei", 0, 5, [](std::string n) { return text(std::move(n), 32); });
    f.push_back(text("fExpCD1", 32));
    f.push_back(text("fExpCD2", 18));
    f.push_back(real("fTeiTan"));
    f.push_back(real("fTeiKin"));
    def.keyFieldCount = 3;
    // Every index leads with fMisNo, which confines a search to one estimate. MeiIX5 compares
    // fMTan and fMGen as text, so "100" and "100.0" are different entries although the numbers are
    // equal.
    def.indexes = {
        index("MeiIX2", {"fMisNo", "fHinCD"}),
        index("MeiIX3", {"fMisNo", "fKouNo", "fHinsyu", "fSHin"}),
        index("MeiIX4", {"fMisNo", "fKouNo", "fGyoKu"}),
        index("MeiIX5", {"fMisNo", "fHinsyu", "fHinCD", "fMTan", "fMGen"}, true),
    };
    return def;
}

// Holds one memo for each estimate number. Its fMemo is a blob, unlike the header's field of the
// same name, which is a text of width 64.
db::TableDef memoLayout() {
    db::TableDef def;
    def.name = std::string(tablefile::M6memo);
    def.fields = {text("fMisNo", 12), memo("fMemo", 8)};
    def.keyFieldCount = 1;
    return def;
}

// The key is the first three fields, so fNo has to be unique only within one fMisNo and fPHyo.
db::TableDef gridLayout() {
    db::TableDef def;
    def.name = std::string(tablefile::M7Grid);
    def.fields = {
        text("fMisNo", 12), int16("fPHyo"),   int16("fNo"),     text("fFldName", 8), int16("fWidth"),
        logical("fRead"),   int32("fCColor"), int32("fFColor"), int16("fTAlign"),
    };
    def.keyFieldCount = 3;
    return def;
}

// The settings record: one row, every field reached by name except the groups addressed by
// position, which stay contiguous and in order (see schema.h). Codes are small integers; texts
// take the widths of the header fields they are copied into, names a width that holds their
// longest offered value.
db::TableDef settingsLayout() {
    db::TableDef def;
    def.name = std::string(tablefile::M8drv);
    auto& f = def.fields;
    f.push_back(text("fNengo", 4));
    f.push_back(int16("fWa"));
    f.push_back(real("fZRitsu"));
    for (const char* name : {"fZHasu", "fZSyori", "fJyun", "fSyaCD", "fHaHin"}) {
        f.push_back(int16(name));
    }
    f.push_back(int32("fHaHinCD"));
    for (const char* name :
         {"fSuSyo", "fTanSyo", "fKouRen", "fTaniMd", "fSuHa", "fKinHa", "fGSyori", "fYusen"}) {
        f.push_back(int16(name));
    }
    f.push_back(int32("fAHinCD"));
    f.push_back(int16("fAHsyCD"));
    appendNumbered(f, "fTHasu", 1, 6, [](std::string n) { return int16(std::move(n)); });
    f.push_back(text("fBunMei1", 20));
    f.push_back(text("fBunMei2", 20));
    // Start and end are pushed in pairs, so fBunS of n lies 2 * (n - 1) fields after fBunS1 and
    // its fBunE directly behind: for n = 3 these are offsets 4 and 5. Two appendNumbered calls
    // would place all starts before all ends and break access by position.
    for (int n = 1; n <= 10; ++n) {
        f.push_back(int32("fBunS" + std::to_string(n)));
        f.push_back(int32("fBunE" + std::to_string(n)));
    }
    appendNumbered(f, "fRou", 1, 5, [](std::string n) { return real(std::move(n)); });
    appendNumbered(f, "fPPat", 1, 10, [](std::string n) { return text(std::move(n), 32); });
    f.push_back(int32("fAColor"));
    // Builds the nine slots of one group: kinds 1 to 8 take slots 0 to 7, and kind 11 takes slot
    // 8, not 10. The maker is a generic parameter because the groups differ in field type.
    const auto lineKindGroup = [&f](const std::string& prefix, auto make) {
        appendNumbered(f, prefix, 1, 8, make);
        f.push_back(make(prefix + "11"));
    };
    lineKindGroup("fMCol", [](std::string n) { return int32(std::move(n)); });
    lineKindGroup("fMBold", [](std::string n) { return logical(std::move(n)); });
    lineKindGroup("fMBCol", [](std::string n) { return int32(std::move(n)); });
    f.push_back(text("fFName", 32));
    f.push_back(int16("fFSize"));
    appendNumbered(f, "fMeiPat", 1, 5, [](std::string n) { return text(std::move(n), 32); });
    f.push_back(int16("fHikCD"));
    f.push_back(real("fFLSu1"));
    f.push_back(real("fFMSu1"));
    // No key field count is set here, unlike in the other layouts; with a single row there is
    // nothing to look up by key.
    return def;
}

db::TableDef itemMasterLocationLayout() {
    db::TableDef def;
    def.name = std::string(tablefile::M6hink);
    def.fields = {int16("fCD"), text("fMei", 20), text("fPath", 255)};
    def.keyFieldCount = 1;
    return def;
}

}  // namespace core::detail
