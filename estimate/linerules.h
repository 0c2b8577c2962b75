#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "estimate/detailentryhost.h"
#include "platform/ui/messagebox.h"

namespace db {
class Field;
class Table;
}  // namespace db

// The rules of a detail line's fields: what a typed text becomes (set-text), what a cell shows
// (get-text) and what an assignment recomputes (validate). They are attached to the window's line
// table object, so every way a value reaches a field (the grid, the property dialog, a bulk command,
// a test) goes through them. The rules act on the line in edit or insert state and never post.
//
// Two kinds of refusal:
// - an entry error (a malformed expression, a number out of range) shows its message, stores the
//   grid column in the host's FErrCol and returns normally: the field keeps its value and the
//   grid sends the focus back to that column;
// - a hard refusal (a price word that is too long, a category or supplier code out of range or
//   unknown) shows its message and throws ui::Abort.
namespace core {
class ItemTotals;
}

namespace estimate {

class MisDocument;
class RecalcEngine;

// The master tables the rules look codes up in (the data module's table objects). A table that is
// closed is opened for one look-up and closed again; one that is open (the code guide shows it)
// stays open.
struct LineMasters {
    db::Table& TblTan;  // "M6TANI.DB" price units (masters)
    db::Table& TblKom;  // "M6KOM.DB" construction item names (masters)
    db::Table& TblHat;  // "M6HAT.db" suppliers (masters)
    db::Table& TblHsy;  // "M7HINCD.DB" item categories (masters)
    db::Table& TblFuk;  // "M6FUK.DB" composite formulas (masters)
    db::Table& TblHme;  // "M7HIMST.DB" item classes (the item master folder)
    db::Table& TblDrv;  // "M8drv.DB" settings record, open
};

class LineRules {
public:
    // Attaches the rules to the fields of the document's line table `TblMei` (open); detached
    // again when the object is destroyed. The line amounts are computed by `engine`, the split of
    // a line's amounts by category after a category change by `totals`. `doc`, `engine`,
    // `totals`, `masters` and `host` must outlive the object.
    LineRules(MisDocument& doc, RecalcEngine& engine, core::ItemTotals& totals, LineMasters masters,
              DetailEntryHost& host);
    ~LineRules();
    LineRules(const LineRules&) = delete;
    LineRules& operator=(const LineRules&) = delete;

    // Attaches or detaches every event of the rules (validate, set-text and get-text of the line
    // fields). The constructor attaches.
    void attach();
    void detach();

    // --- validate ---
    // fMSu, fGSu, fMTan, fMGen, fTeiTan: CalcLineAmounts.
    void TblMeifMSuValidate(db::Field f);
    // fHatCD: nothing. A supplier code is checked where it is typed (TblMeifHatCDSetText); one the
    // program assigns (the bulk supplier setting, a reader) is taken as it is.
    void TblMeifHatCDValidate(db::Field f);

    // --- set-text ---
    void TblMeifMSuSetText(db::Field f, std::string_view text);     // fMSu, fGSu
    void TblMeifMTanSetText(db::Field f, std::string_view text);    // fMTan, fMGen, fKin, fTeiTan
    void TblMeifSouTanSetText(db::Field f, std::string_view text);  // fSouTan
    void TblMeifHinsyuSetText(db::Field f, std::string_view text);  // fHinsyu
    void TblMeifTaniSetText(db::Field f, std::string_view text);    // fTani
    void TblMeifMeiSetText(db::Field f, std::string_view text);     // fMei
    void TblMeifHinbanSetText(db::Field f, std::string_view text);  // fHinban, fDate, fKaMei0-5
    void TblMeifKakeSetText(db::Field f, std::string_view text);    // fKake
    void TblMeifKake1SetText(db::Field f, std::string_view text);   // fKake1
    void TblMeifMasTanSetText(db::Field f, std::string_view text);  // fMasTan, fMasGen, fMKake1-5, ...
    void TblMeifHatCDSetText(db::Field f, std::string_view text);   // fHatCD

    // --- get-text ---
    void TblMeifMSuGetText(db::Field f, std::string& text);     // fMSu
    void TblMeifGSuGetText(db::Field f, std::string& text);     // fGSu
    void TblMeifMTanGetText(db::Field f, std::string& text);    // fMTan, fMGen, fKin, fTeiTan
    void TblMeifMasTanGetText(db::Field f, std::string& text);  // fMasTan, fMasGen, fMKake4, fMKake5
    void TblMeifGyoNoGetText(db::Field f, std::string& text);   // fGyoNo
    void TblMeifImageGetText(db::Field f, std::string& text);   // fImage
    // The shown text of a stored amount (fGen, the category amounts, fTeiKin, fSouKin): thousands
    // separators, no decimals, zero blank; and of fKake, fHinsyu and fGyoKu: zero blank.
    static std::string StoredAmountText(const db::Field& f);
    static std::string ZeroBlankText(const db::Field& f);

    // The lookup columns of the current line, which the line table does not store: the composite
    // code of its category (TblMeifFTanCDGetText) and the price (1) or cost (2) formula of that
    // code with its letters spelled out (TblMeifFSiki1GetText); empty except on kind-1 lines.
    std::string FTanCDText();
    std::string FSikiText(int which);
    // The supplier name of the current line's fHatCD (the lookup column fHatMei).
    std::string HatMeiText();

    // --- routines of the window ---
    // The current line's amounts (through the recalculation engine).
    void CalcLineAmounts();
    // Whether `field` of the current line may be changed in table-form input.
    bool CanEditCell(std::string_view field);
    // A line without a code gets the settings record's default code and category.
    void ApplyDefaultCode();

    // --- texts ---
    // The display label of a line field ("見積数", "単　価", ...); the field name when it has none.
    static std::string DisplayLabel(std::string_view field);
    // A composite formula with its letters spelled out; `kake1` is the line's factor kind (1-5),
    // which "T" stands for.
    static std::string FormulaLegend(std::string_view formula, int kake1);
    // What the line-number cell shows: "1" while the item has no line; while a line is being
    // inserted at `insRow`, the new line shows `insRow` and the lines from `insRow` on their
    // number + 1.
    static std::string GyoNoText(int number, bool itemHasLines, bool inserting, bool isNewLine, int insRow);

private:
    // An entry error: the message, and the grid column to return to in FErrCol.
    void entryError(std::string_view text);
    // A hard refusal: the message and ui::Abort.
    [[noreturn]] void refuse(std::string_view text, ui::MessageKind kind);
    // The value of a typed quantity or price (a leading operator applies it to the field's
    // value); nothing after an entry error.
    std::optional<double> typedValue(db::Field f, std::string_view text);
    int taxRate();
    int taxRounding();
    // In composite-price bulk edit mode a kind-1 line re-evaluates its composite price from
    // master values.
    void recalcCompositeFromMaster();
    std::string masterName(db::Table& master, std::string_view code, const char* nameField);
    static std::string quantityText(const db::Field& f);
    std::optional<int> compositeCode();

    MisDocument& doc_;
    RecalcEngine& engine_;
    core::ItemTotals& totals_;
    LineMasters masters_;
    DetailEntryHost& host_;
};

}  // namespace estimate
