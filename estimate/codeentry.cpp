/*
 * Turns what is typed or assigned in the item-code column of an estimate's lines into a complete
 * line. The typed-text handler sorts the text by shape, number range and code mode, and either
 * refuses it, opens the material guide or passes a code to AssignCode. Setting the field then runs
 * the validate handler, which fills the line as a link to a construction item, a special line or a
 * master item. Both handlers share the document's current line buffer, the host's entry state and
 * table cursors held as members, so some helpers rely on a record an earlier step has found. A set
 * item is expanded into member lines and leaves by ui::Abort even when the expansion succeeds.
 */
#include "estimate/codeentry.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/formulas.h"
#include "core/formulatables.h"
#include "core/money.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "core/settingsregistry.h"
#include "estimate/misdocument.h"
#include "estimate/recalcengine.h"
#include "estimate/setexpand.h"
#include "platform/db/errors.h"
#include "platform/db/openforscope.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"
#include "platform/ui/abort.h"

namespace estimate {

namespace {

// Stands in FErrCol for "no column refused". Each typed text starts by writing it, and reject()
// overwrites it with the current grid column.
constexpr int kNoError = 999;

// Input fields of the status bar's guidance for the code column.
constexpr int kGuideItemCodeAfterClass = 27;

// Builds the name of a numbered field: "fMKake" and 3 give "fMKake3".
std::string numbered(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

// The letter a labour-factor kind stands for in composite formulas.
std::string substituteFactor(std::string formula, int kind) {
    // Kind 0 (none used) and -1 (choice cancelled) fall outside the range, so the formula comes
    // back unchanged.
    if (kind >= 1 && kind <= 5) {
        return core::SubstituteLabourFactor(std::move(formula), kind);
    }
    return formula;
}

// A table object opened for the scope when it was closed.
}  // namespace

// Lines, items and headers are opened on the work database, categories and formulas on the master
// database, classes and item names on the session that `items` brings. The handlers are attached
// last, once the members they use through `this` exist.
CodeEntry::CodeEntry(MisDocument& doc, const core::CalcTables& tables, const ItemMasterTables& items,
                     DetailEntryHost& host, core::TotalsHost& totalsHost)
    : doc_(doc),
      tables_(tables),
      items_(items),
      host_(host),
      totalsHost_(totalsHost),
      totals_(std::make_unique<core::ItemTotals>(tables, totalsHost)),
      engine_(std::make_unique<RecalcEngine>(doc, tables, totalsHost)),
      kbn_(tables.work, tables.workDatabase, std::string(core::tablefile::M8KBN)),
      drv_(tables.work, tables.workDatabase, std::string(core::tablefile::M8drv)),
      lines_(tables.work, tables.workDatabase, std::string(core::tablefile::M8MEISAI)),
      headers_(tables.work, tables.workDatabase, std::string(core::tablefile::M8KENMEI)),
      categories_(tables.masters, tables.masterDatabase, std::string(core::tablefile::M7HINCD)),
      formulas_(tables.masters, tables.masterDatabase, std::string(core::tablefile::M6KIS)),
      composites_(tables.masters, tables.masterDatabase, std::string(core::tablefile::M6FUK)),
      classes_(items.session, items.database, std::string(core::tablefile::M7HIMST)),
      hin_(items.session, items.database, std::string(core::tablefile::M8HINMEI)) {
    attach();
}

// The handlers capture `this`, so they must be gone from the line table before this object is. The
// document therefore has to outlive it.
CodeEntry::~CodeEntry() {
    detach();
}

// Two events cover the column: onSetText decides what a typed text means, onValidate fills the
// line for the code that results. Attaching replaces whatever handlers the field had, and detach()
// empties them instead of putting those back.
void CodeEntry::attach() {
    db::FieldEvents& events = doc_.TblMei.fieldEvents("fHinCD");
    events.onSetText = [this](db::Field f, std::string_view text) { TblMeifHinCDSetText(f, text); };
    events.onValidate = [this](db::Field f) { TblMeifHinCDValidate(f); };
}

void CodeEntry::detach() {
    db::FieldEvents& events = doc_.TblMei.fieldEvents("fHinCD");
    events.onSetText = nullptr;
    events.onValidate = nullptr;
}

// Only records the column and shows the message. It returns normally and throws nothing, so a
// caller must return right after it or the refused code would still be assigned.
void CodeEntry::reject(std::string text, ui::MessageKind kind) {
    host_.entryState().FErrCol = host_.currentGridColumn();
    host_.message({std::move(text), {}, kind, ui::Buttons::Ok, true});
}

// Sets the code so that the validate handler fills the line. `expanded_` is cleared first because
// setItem raises it during validation, and the catch below must tell a set expansion from an
// ordinary refusal.
void CodeEntry::AssignCode(std::string_view code) {
    expanded_ = false;
    try {
        doc_.TblMei.field("fHinCD").setString(code);
    } catch (...) {
        if (expanded_) {
            // The refused set code was put back into the buffer of whatever line is now current
            // (a member line pending when the expansion failed): the stored rows are what counts.
            expanded_ = false;
            if (doc_.TblMei.editing()) {
                doc_.TblMei.cancel();
            }
            doc_.TblMei.refresh();
        }
        // The exception goes on in both cases, so the ui::Abort that ends a successful expansion
        // also reaches the caller.
        throw;
    }
}

// --- typed text -------------------------------------------------------------------------------

void CodeEntry::TblMeifHinCDSetText(db::Field /*f*/, std::string_view text) {
    host_.entryState().FErrCol = kNoError;
    if (text.empty()) {
        return;
    }
    // Text that is not all digits is searched as a catalogue text. It is accepted directly only
    // with exactly one hit whose fHinban equals it apart from case; a single partial hit still
    // opens the guide.
    if (!::text::allDigits(text)) {
        host_.entryState().FCodeMode = 2;
        const GuideSearchResult found = host_.materialGuideSearch(std::string(text));
        if (found.count == 1 && ::text::equalsNoCase(found.fHinban, text)) {
            AssignCode(std::to_string(found.fCD));
            host_.materialGuideShowCode(found.fCD);
        } else {
            host_.showMaterialGuide();
            host_.entryState().FGuideCol = static_cast<std::uint8_t>(host_.currentGridColumn());
            host_.showInputGuide(kGuideItemCodeAfterClass);
        }
        return;
    }
    // At most five digits get past this point, so the stoi below cannot overflow: the largest
    // value is 99999.
    if (text.size() >= 6) {
        reject("\r\n5桁以内で入力してください", ui::MessageKind::Warning);
        return;
    }
    const int b = std::stoi(std::string(text));
    host_.entryState().FGuideCol = 0;
    // A reference into the host's entry state: the assignments to `mode` below change FCodeMode
    // itself.
    std::uint8_t& mode = host_.entryState().FCodeMode;
    // In mode 0 a small number means a construction item. A number from the first item code up
    // cannot be one, so it switches to item-code entry and goes through the checks further down.
    if (mode == 0 && b >= code::kFirstItem) {
        mode = 1;
    }
    if (mode == 0) {
        if (!core::IsLinkCode(b)) {
            reject("\r\n項目番号は 1～999 の範囲で入力してください", ui::MessageKind::Warning);
        } else if (itemNumberInUse(b)) {
            reject("項目番号がすでに使用されています", ui::MessageKind::Warning);
        } else {
            AssignCode(std::to_string(b));
        }
        return;
    }
    // The gap between the last class number and the first item code means nothing in this mode.
    // Numbers on either side of it go on.
    if (b > code::kLastClass && b < code::kFirstItem) {
        reject("\r\n品種分類は1～90の範囲で入力してください", ui::MessageKind::Error);
        return;
    }
    // Zero is below the last class number, so it passes the gap test above and has to be caught
    // before the class branch.
    if (b == 0) {
        reject("\r\n品名ｺｰﾄﾞ又は品種分類を入力してください", ui::MessageKind::Error);
        return;
    }
    // A class number assigns no code. It opens the guide at that class and leaves mode 2, so that
    // the next number is read as a class or item code and not as a construction item.
    if (b <= code::kLastClass) {
        host_.materialGuideShowCode(b);
        host_.showMaterialGuide();
        mode = 2;
        host_.entryState().FGuideCol = static_cast<std::uint8_t>(host_.currentGridColumn());
        host_.showInputGuide(kGuideItemCodeAfterClass);
        return;
    }
    if (b > code::kPayment) {
        reject("\r\n品名ｺｰﾄﾞは 1001 ～ 90999 の範囲で入力してください", ui::MessageKind::Error);
        return;
    }
    db::Table& ken = doc_.TblKen;
    if (b == code::kTax && ken.field("fZSyori").asString() != "2") {
        reject("\r\n消費税行は消費税区分で”自動計算しない”を選択した場合のみ、入力できます。",
               ui::MessageKind::Warning);
        return;
    }
    // A payment line needs both conditions: the printed title set to "2" and no payment entry kind
    // in the header, that is fNyuKu equal to 0.
    if (b == code::kPayment) {
        if (ken.field("fPHyo").asString() != "2") {
            reject("\r\n入金行は表紙の”印刷表題”が請求書の場合のみ、入力できます。",
                   ui::MessageKind::Warning);
            return;
        }
        if (ken.field("fNyuKu").asInteger() != 0) {
            reject(
                "\r\n入金額が入力されています。明細で入金行を入力するには表紙の”請求項目”で入金入力区分を変更"
                "して下さい。",
                ui::MessageKind::Warning);
            return;
        }
    }
    // Codes from the heading code up are special lines with no master record. Below it the class
    // number is the code divided by the class size, with the remainder dropped.
    if (b < code::kHeading) {
        const int n = b / code::kClassSize;
        bool classFound = false;
        bool itemFound = false;
        {
            db::OpenForScope open(classes_);
            classFound = classes_.findKey({n});
        }
        // A missing class stops the entry, while a missing item does not: itemLine then fills the
        // line with zero prices and the class's category.
        if (!classFound) {
            const std::string no = std::to_string(n);
            host_.message(
                {"このコードが属する分類 '" + no + "' がありません。分類 '" + no + "' を先に登録してください",
                 {},
                 ui::MessageKind::Warning,
                 ui::Buttons::Ok,
                 true});
            throw ui::Abort();
        }
        {
            db::OpenForScope open(hin_);
            itemFound = hin_.findKey({b});
        }
        if (itemFound) {
            host_.materialGuideShowCode(b);
        }
    }
    // The mode is set before the assignment because AssignCode may leave by exception, as it does
    // after a set expansion.
    mode = 2;
    AssignCode(std::to_string(b));
}

// The item row exists and is linked, or hangs below an item row that exists. An unlinked row whose
// parent is gone is free to be linked again.
bool CodeEntry::itemNumberInUse(int number) {
    db::OpenForScope open(kbn_);
    if (!kbn_.findKey({doc_.key(), number})) {
        return false;
    }
    if (kbn_.field("fFLG").asInteger() == 1) {
        return true;
    }
    // The second findKey moves the same cursor off the item's row, so everything needed from that
    // row is read before it. Only the direct parent is looked up, not the parent's own parent.
    const db::Field parent = kbn_.field("fOKouNo");
    return !parent.isNull() && kbn_.findKey({doc_.key(), parent.asInteger()});
}

// --- the item lookup --------------------------------------------------------------------------

void CodeEntry::TblMeifHinCDValidate(db::Field f) {
    const std::string text = f.asString();
    if (text.empty()) {
        return;
    }
    // The five-digit limit belongs to typed text; a code set directly meets only this one. Nine
    // digits keep stoi in range, since 999999999 is below 2147483647.
    if (!::text::allDigits(text) || text.size() > 9) {
        throw db::Error("'" + text + "' は品名ｺｰﾄﾞとして使用できません");
    }
    const std::int32_t number = std::stoi(text);
    if (number >= code::kHeading && number <= code::kPayment) {
        specialLine(number);
        return;
    }
    db::Table& mei = doc_.TblMei;
    if (mei.field("fGyoKu").asInteger() >= core::linekind::kTax) {
        // The range of a former subtotal or tax line means nothing to this line.
        mei.field("fMSu").clear();
        mei.field("fGSu").clear();
    }
    // Kind 0 is the starting point for link and item lines. itemLine may later replace it with 2
    // or 3 from the formula record, or with the composite kind.
    mei.field("fGyoKu").setInteger(0);
    // A code of 1-999 stands for a construction item whichever mode typed it, and an item code is
    // never a link line: the code decides, so that no line links an item that cannot exist.
    if (core::IsLinkCode(number)) {
        linkLine(number);
        return;
    }
    itemLine(number);
}

// Clears by position in the table, both ends included. The column order of the line table
// therefore decides what is emptied: a column added between two named fields is cleared as well.
void CodeEntry::clearFields(std::string_view first, std::string_view last) {
    db::Table& mei = doc_.TblMei;
    const int from = mei.field(first).index();
    const int to = mei.field(last).index();
    for (int i = from; i <= to; ++i) {
        mei.field(i).clear();
    }
}

// Step L: the line stands for construction item `number` and carries its totals.
void CodeEntry::linkLine(int number) {
    db::Table& mei = doc_.TblMei;
    clearFields("fHinsyu", "fHinban");
    clearFields("fKake", "fEGen2");
    clearFields("fRitsu1", "fKinStr");
    clearFields("fHatCD", "fTeiKin");
    mei.field("fHokyu").clear();
    // One unit of "式" on both quantities, so that the item's totals written below as unit price
    // and cost count exactly once.
    mei.field("fMSu").setString("1");
    mei.field("fGSu").setString("1");
    mei.field("fTani").setString("式");
    db::OpenForScope open(kbn_);
    // The construction item may not exist yet. The line then keeps its code, the quantities and
    // the unit, with no totals.
    if (!kbn_.findKey({doc_.key(), number})) {
        return;
    }
    // On a link line several price fields carry totals of the item under other names: fMasTan
    // takes fTKake1, fMasGen takes fTKake2 and fMKake1 takes fTZei. They must not be read as
    // master prices or labour factors here.
    mei.field("fSouTan").setFloat(core::NumberOf(kbn_.field("fTSouKin")));
    mei.field("fMTan").setFloat(core::NumberOf(kbn_.field("fTKin")));
    mei.field("fMGen").setFloat(core::NumberOf(kbn_.field("fTGen")));
    mei.field("fMasTan").setFloat(core::NumberOf(kbn_.field("fTKake1")));
    mei.field("fMasGen").setFloat(core::NumberOf(kbn_.field("fTKake2")));
    mei.field("fMKake1").setFloat(core::NumberOf(kbn_.field("fTZei")));
    const core::AmountColumns line(mei, core::kLineFirstAmountField);
    const core::AmountColumns item(kbn_, core::kItemFirstAmountField);
    for (int i = 2; i < core::kAmountColumnCount; ++i) {
        line[i].setFloat(core::NumberOf(item[i]));
    }
    mei.field("fTanStr").setFloat(core::AsMoney(core::NumberOf(kbn_.field("fTNyukin"))));
    mei.field("fMKake4").setFloat(core::NumberOf(kbn_.field("fTKakeF1")));
    mei.field("fMKake5").setFloat(core::NumberOf(kbn_.field("fTKakeF2")));
    mei.field("fTeiTan").setFloat(core::NumberOf(kbn_.field("fTTeiKin")));
}

// The number the line has, or will have once inserted.
int CodeEntry::lineNumber() {
    const int gyo = doc_.TblMei.field("fGyoNo").asInteger();
    return gyo != 0 ? gyo : host_.entryState().FInsRow;
}

void CodeEntry::specialLine(int number) {
    db::Table& mei = doc_.TblMei;
    // Empties everything from fHinban to the last column of the table, so no value of a former
    // item stays on a special line.
    clearFields("fHinban", mei.field(mei.fieldCount() - 1).name());
    mei.field("fHinsyu").setInteger(0);
    const int own = lineNumber();
    const int above = std::max(own - 1, 1);
    switch (number) {
        case code::kHeading:
            mei.field("fGyoKu").setInteger(8);
            break;
        case code::kSubtotal: {
            std::string name = host_.sumStr();
            mei.field("fMei").setString(name.empty() ? std::string(core::kDefaultSumStr) : name);
            mei.field("fGyoKu").setInteger(core::linekind::kSubtotal);
            // On subtotal and tax lines the two quantity fields hold the first and last line of
            // the range. This is why the validate handler clears them when such a line becomes an
            // item line.
            mei.field("fMSu").setString("1");
            mei.field("fGSu").setString(std::to_string(above));
            totals_->CalcSubtotalLine(doc_.key(), host_.shownItem(), own, 1, above, mei);
            break;
        }
        case code::kTax:
            mei.field("fMei").setString("消 費 税");
            mei.field("fGyoKu").setInteger(core::linekind::kTax);
            mei.field("fMSu").setString("1");
            mei.field("fGSu").setString(std::to_string(above));
            totals_->CalcTaxLine(doc_.key(), host_.shownItem(), own, 1, above, mei);
            break;
        case code::kComment:
            mei.field("fGyoKu").setInteger(6);
            break;
        // The validate handler passes only codes from the heading to the payment code, so whatever
        // the cases above do not name is entered as a payment line.
        default:
            mei.field("fMei").setString("当月入金額");
            mei.field("fGyoKu").setInteger(core::linekind::kPayment);
            mei.field("fMSu").setString("1");
            mei.field("fGSu").setString("1");
            break;
    }
    host_.entryState().FCodeMode = 2;
}

// Steps 2 to 9 of the lookup: an item code.
void CodeEntry::itemLine(std::int32_t number) {
    db::Table& mei = doc_.TblMei;
    core::EnsureOpen(drv_);
    drv_.first();
    const core::SettingsRecord settings(drv_);
    if (const std::optional<int> hik = settings.fHikCD()) {
        mei.field("fHikCD").setInteger(*hik);
    } else {
        mei.field("fHikCD").clear();
    }
    // Starts from 0, so that after the item's own category is copied a remaining 0 shows it has
    // none and the class's category can step in.
    mei.field("fHinsyu").setInteger(0);
    // Stays 0 when the class is missing or has no category.
    int classCategory = 0;
    {
        db::OpenForScope open(classes_);
        if (classes_.findKey({number / code::kClassSize}) && !classes_.field("fHinsyu").isNull()) {
            classCategory = classes_.field("fHinsyu").asInteger();
        }
    }

    core::EnsureOpen(hin_);
    int chosen = 0;  // r: the factor kind taken from the line's own factors
    if (hin_.findKey({number})) {
        if (!hin_.field("fHinsyu").isNull()) {
            mei.field("fHinsyu").setInteger(hin_.field("fHinsyu").asInteger());
        }
        if (mei.field("fHinsyu").asInteger() == 0) {
            mei.field("fHinsyu").setInteger(classCategory);
        }
        mei.field("fMei").setValue(hin_.field("fMei").value());
        mei.field("fTani").setValue(hin_.field("fTani").value());

        const core::FormulaHeader header = core::FormulaHeaderOf(doc_.TblKen);
        // fTanKu picks the base of the unit price: "1" fTanka, "2" fGenka, "3" fTeika. With
        // another value the price stays 0.
        const std::string tanKu = doc_.TblKen.field("fTanKu").asString();
        double p = 0;
        if (tanKu == "1") {
            p = hin_.field("fTanka").asFloat();
        } else if (tanKu == "2") {
            p = hin_.field("fGenka").asFloat();
        } else if (tanKu == "3") {
            p = hin_.field("fTeika").asFloat();
        }
        // The base is scaled by the header's percentage and then rounded: 1000 at 85 per cent
        // gives 850. A base of 0 skips the rounding.
        const double v =
            p == 0 ? 0.0 : core::RoundAmount(header.fHasu, core::PriceDecimals, p * header.fTRitsu / 100);

        // The master price is kept as it stands in the item master, whichever base fTanKu selects
        // and without the percentage.
        mei.field("fMasTan").setValue(hin_.field("fTanka").value());
        mei.field("fRitsu1").setValue(hin_.field("fRi1").value());
        mei.field("fRitsu2").setValue(hin_.field("fRi2").value());
        mei.field("fHokyu").setValue(hin_.field("fHokyu").value());
        mei.field("fSouTan").setFloat(core::TaxIncludedPrice(header, v));
        mei.field("fMTan").setFloat(v);
        // A missing cost is entered as 0, not left empty, in both the line's cost and its master
        // cost.
        if (!hin_.field("fGenka").isNull()) {
            mei.field("fMGen").setFloat(hin_.field("fGenka").asFloat());
            mei.field("fMasGen").setFloat(hin_.field("fGenka").asFloat());
        } else {
            mei.field("fMGen").setFloat(0);
            mei.field("fMasGen").setFloat(0);
        }
        mei.field("fTeiTan").setValue(hin_.field("fTeika").value());
        // The five factors have to be on the line before factorKind runs, because it counts the
        // nonzero ones there.
        for (int i = 1; i <= 5; ++i) {
            mei.field(numbered("fMKake", i)).setFloat(hin_.field(numbered("fKake", i)).asFloat());
        }

        bool fromLine = false;
        int k = factorKind(fromLine);
        // A cancelled choice comes back as 0 and falls back to kind 1. `fromLine` is reset with
        // it, so compositePrice does not take that fallback for a kind the user picked.
        if (k < 1 || k > 5) {
            k = 1;
            fromLine = false;
        }
        chosen = fromLine ? k : 0;
        if (const db::Field factor = hin_.field(numbered("fKake", k)); !factor.isNull()) {
            mei.field("fKake").setFloat(factor.asFloat());
        }
        mei.field("fKake1").setInteger(k);
        mei.field("fHinban").setValue(hin_.field("fHinban").value());

        // `expanding_` is true while members are being entered, so a member that is itself marked
        // as a set becomes a plain line and opens no second expansion. setItem leaves by exception
        // on every path.
        if (hin_.field("fSetFlg").asString() == "1" && !expanding_) {
            setItem(number);
            return;
        }
        mei.field("fURL").setValue(hin_.field("fURL").value());
        CopyItemImage();
        mei.field("fTiiki").setValue(hin_.field("fTiiki").value());
    } else {
        // An unknown code within a known class is still entered. The category comes from the
        // class, and the category defaults and formula below apply as for a known item.
        mei.field("fHinsyu").setInteger(classCategory);
        // The tax-included price and the list price go before the unit price, whose assignment
        // recomputes the amounts: no amount of the former item is left behind.
        mei.field("fSouTan").setFloat(0);
        mei.field("fTeiTan").setFloat(0);
        mei.field("fMTan").setFloat(0);
        mei.field("fMasTan").setFloat(0);
        mei.field("fMGen").setFloat(0);
        mei.field("fMasGen").setFloat(0);
        mei.field("fKake").setFloat(0);
        for (int i = 1; i <= 5; ++i) {
            mei.field(numbered("fMKake", i)).setFloat(0);
        }
        mei.field("fHokyu").setFloat(0);
        mei.field("fRitsu1").setInteger(0);
        mei.field("fRitsu2").setInteger(0);
        const int kakeKu = host_.kakeKu();
        mei.field("fKake1").setInteger(kakeKu != 0 ? kakeKu : 1);
    }

    // Category defaults.
    bool categoryFound = false;
    {
        core::EnsureOpen(categories_);
        categoryFound = categories_.findKey({mei.field("fHinsyu").asInteger()});
        if (categoryFound) {
            // The category's values only fill gaps: a line rate of 5 stays 5, a rate of 0 takes
            // the category's value unless that is null.
            for (auto [line, master] :
                 {std::pair{"fRitsu1", "fRi1"}, {"fRitsu2", "fRi2"}, {"fHokyu", "fHokyu"}}) {
                const db::Field value = categories_.field(master);
                if (mei.field(line).asFloat() == 0 && !value.isNull()) {
                    mei.field(line).setValue(value.value());
                }
            }
            for (int i = 1; i <= 5; ++i) {
                mei.field(numbered("fKaMei", i)).setValue(categories_.field(numbered("fKakeMei", i)).value());
            }
            const int kind = mei.field("fKake1").asInteger();
            if (kind >= 1 && kind <= 5) {
                mei.field("fKaMei0").setValue(categories_.field(numbered("fKakeMei", kind)).value());
            }
        } else {
            mei.field("fRitsu1").setInteger(0);
            mei.field("fRitsu2").setInteger(0);
        }
    }

    // Calculation formula of the category and code.
    bool formulaFound = false;
    {
        // The formula is looked up by category and code together, so the category must be settled
        // by now.
        core::EnsureOpen(formulas_);
        formulaFound = formulas_.findKey({mei.field("fHinsyu").asInteger(), number});
        if (formulaFound) {
            core::EnsureOpen(headers_);
            core::EnsureOpen(lines_);
            const core::AutoFormulaTables formulaTables{headers_, lines_, formulas_, categories_, settings};
            core::CalcAutoFormulaLine(formulaTables, doc_.key(), host_.shownItem(), lineNumber(), mei,
                                      totalsHost_);
            const int keiKu = formulas_.field("fKeiKu").asInteger();
            if (keiKu == 3 || keiKu == 2) {
                mei.field("fGyoKu").setInteger(keiKu);
            }
        }
    }

    // A calculation formula takes precedence over the composite price. `categoryFound` is required
    // because compositePrice reads the category record the cursor stands on.
    if (host_.compositeView() && !formulaFound && categoryFound) {
        compositePrice(chosen);
    }

    // Trims a copy for the comparison only; fTani keeps its spaces. A unit of nothing but spaces
    // becomes empty, since npos + 1 wraps to 0 and the first erase removes everything.
    std::string unit = mei.field("fTani").asString();
    unit.erase(unit.find_last_not_of(' ') + 1);
    unit.erase(0, unit.find_first_not_of(' '));
    if (unit == "式" && settings.fTaniMd() == 2) {
        mei.field("fMSu").setString("1");
        mei.field("fGSu").setString("1");
    }
    host_.entryState().FCodeMode = 2;
    host_.repaintGrid();
}

// Step 3.9: the factor kind of a looked-up item. `fromLine` tells whether it came from the line's
// own factors (counted or chosen) rather than from the fixed default.
int CodeEntry::factorKind(bool& fromLine) {
    // A fixed kind set in the host wins without looking at the line's factors. Otherwise no
    // nonzero factor gives 1, a single one gives its own number, and two or more ask the user.
    if (const int kakeKu = host_.kakeKu(); kakeKu != 0) {
        fromLine = false;
        return kakeKu;
    }
    fromLine = true;
    int count = 0;
    int last = 0;
    for (int i = 1; i <= 5; ++i) {
        if (doc_.TblMei.field(numbered("fMKake", i)).asFloat() != 0) {
            ++count;
            last = i;
        }
    }
    if (count == 0) {
        return 1;
    }
    if (count == 1) {
        return last;
    }
    return ChooseFactor();
}

// Step 7: the composite unit price of the category's composite formula.
void CodeEntry::compositePrice(int chosen) {
    db::Table& mei = doc_.TblMei;
    // Needs `categories_` on the record of the line's category, where itemLine left it.
    const db::Field compositeCode = categories_.field("fFTanCD");
    if (compositeCode.isNull()) {
        return;
    }
    core::EnsureOpen(composites_);
    const bool found = composites_.findKey({compositeCode.asInteger()});
    // The formula is taken out as a value here because the table may be closed just below, before
    // the formula is evaluated.
    const core::CompositeFormula formula =
        found ? core::CompositeFormulaOf(composites_) : core::CompositeFormula{};
    if (!host_.compositeEditMode()) {
        composites_.close();
    }
    if (!found) {
        return;
    }

    const bool priceUsesT = formula.fSiki1.find('T') != std::string::npos;
    const bool costUsesT = formula.fSiki2.find('T') != std::string::npos;
    // 0 means no factor is needed, 1 to 5 is a factor kind, and -1 means the user cancelled the
    // choice.
    int k = 0;
    if (priceUsesT || costUsesT) {
        if (chosen != 0) {
            k = chosen;
        } else {
            // Without a kind from the lookup the line's factors decide. With only fMKake3 nonzero
            // the count is 1 and k is 3; with none nonzero k stays 1.
            int count = 0;
            k = 1;
            for (int i = 1; i <= 5; ++i) {
                if (mei.field(numbered("fMKake", i)).asFloat() != 0) {
                    ++count;
                    k = i;
                }
            }
            if (count >= 2) {
                // The question shows the formula that needs the factor: the price formula if it
                // contains T, otherwise the cost formula.
                const std::string& withT = priceUsesT ? formula.fSiki1 : formula.fSiki2;
                const core::LabourFactorRows rows = core::LabourFactorRowsOf(mei, categories_);
                const std::optional<int> row =
                    totalsHost_.chooseLabourFactor(rows, std::string(core::kFormulaFactorMessage),
                                                   std::string(core::kFormulaTextPrefix) + withT);
                k = row ? *row : -1;
            }
        }
    }

    core::EnsureOpen(drv_);
    drv_.first();
    const core::FormulaSettings settings = core::FormulaSettingsOf(core::SettingsRecord(drv_));
    const core::FormulaHeader header = core::FormulaHeaderOf(doc_.TblKen);
    // The line's values are read anew at each call, so the cost formula works with the unit price
    // and factor just written. An amount out of range is reported as a formula error that names
    // the formula text.
    const auto evaluate = [&](const std::string& text, std::optional<int> fMaru, int& kind) {
        const core::CompositeLine line = core::CompositeLineOf(mei);
        try {
            return core::AsMoney(core::CalcCompositePrice(text, core::RoundingDigit(fMaru), 0, kind, line,
                                                          header, settings, totalsHost_));
        } catch (const core::MoneyRangeError& e) {
            throw core::FormulaError("複合単価式「" + text + "」: " + e.what());
        }
    };

    double v = core::NumberOf(mei.field("fMTan"));
    const int picked = k;
    if (k != -1) {
        // Without a price formula the present unit price is evaluated as the formula text, so the
        // formula record's rounding still applies to it.
        const std::string f = formula.fSiki1.empty() ? mei.field("fMTan").asString() : formula.fSiki1;
        // From here k is an output: evaluate reports in it the kind that was used. The kind chosen
        // before is kept in `picked`.
        k = 0;
        v = evaluate(substituteFactor(f, picked), formula.fMaru1, k);
        if (k >= 1) {
            mei.field("fKake1").setInteger(k);
            mei.field("fKake").setFloat(mei.field(numbered("fMKake", k)).asFloat());
        }
    }
    mei.field("fSouTan").setFloat(core::TaxIncludedPrice(header, v));
    mei.field("fMTan").setFloat(v);

    double g = core::NumberOf(mei.field("fMGen"));
    // After a cancelled choice k is still -1, so the cost keeps its value just as the price did.
    // The line is marked as composite all the same.
    if (k != -1) {
        const std::string f = formula.fSiki2.empty() ? mei.field("fMGen").asString() : formula.fSiki2;
        // The cost formula's T is the kind the price formula used, or the kind chosen when the
        // price formula used none: a T left unreplaced cannot be evaluated.
        const int letter = k >= 1 ? k : picked;
        int costKind = 0;
        g = evaluate(substituteFactor(f, letter), formula.fMaru2, costKind);
    }
    mei.field("fMGen").setFloat(g);
    mei.field("fGyoKu").setInteger(core::linekind::kComposite);
}

// Step S: a set item is entered as its members, never as itself.
void CodeEntry::setItem(std::int32_t number) {
    // A set without members is refused before the count is asked, so the user is not asked for
    // nothing.
    const int members = ExistingSetMembers(items_, number);
    if (members == 0) {
        host_.message({"このｾｯﾄ品番には子品番が１件も登録されていません。",
                       {},
                       ui::MessageKind::Warning,
                       ui::Buttons::Ok,
                       true});
        throw ui::Abort();
    }
    const std::optional<double> count = host_.askSetCount();
    if (!count) {
        throw ui::Abort();
    }
    // `expanding_` makes the members validate as plain lines. `expanded_` tells AssignCode that
    // lines may have been written and that the table has to be read again.
    expanding_ = true;
    expanded_ = true;
    try {
        ExpandSetItem(doc_, tables_, items_, *totals_, host_, number, *count);
    } catch (...) {
        // Only `expanding_` is reset here; left on, it would make the next set code a plain line.
        // `expanded_` stays up for AssignCode, which reads and clears it.
        expanding_ = false;
        throw;
    }
    expanding_ = false;
    // Success ends in an abort too: it stops the assignment of the set's own code, while the
    // member lines stay.
    throw ui::Abort();
}

// --- labour factors ---------------------------------------------------------------------------

int CodeEntry::ChooseFactor() {
    db::Table& mei = doc_.TblMei;
    const core::LabourFactorRows rows = core::LabourFactorRowsOf(mei, categories_);
    const std::optional<FactorChoice> choice = host_.chooseFactor(rows);
    // Cancelling returns 0 and leaves the line's factor, kind and name untouched.
    if (!choice) {
        return 0;
    }
    int kind = choice->row;
    // A chosen row without a value counts as no factor: the kind and the factor become 0, but the
    // row's name is still written. The caller cannot tell this 0 from a cancelled choice.
    if (choice->value) {
        mei.field("fKake").setFloat(core::AsMoney(*choice->value));
    } else {
        kind = 0;
        mei.field("fKake").setFloat(0);
    }
    mei.field("fKake1").setInteger(kind);
    mei.field("fKaMei0").setString(choice->name);
    if (choice->makeDefault) {
        host_.setDefaultKakeKu(kind);
    }
    return kind;
}

void CodeEntry::MnKakeClick() {
    db::Table& mei = doc_.TblMei;
    const core::LabourFactorRows rows = core::LabourFactorRowsOf(mei, categories_);
    if (std::none_of(rows.factorValues.begin(), rows.factorValues.end(),
                     [](const std::optional<double>& v) { return v && *v != 0; })) {
        // Nothing to switch between: said, rather than a list of empty rows or nothing at all.
        host_.message({"この行の品名には歩掛が登録されていません。",
                       {},
                       ui::MessageKind::Information,
                       ui::Buttons::Ok,
                       true});
        return;
    }
    // ChooseFactor writes straight into the line's fields, so the line must be in edit state
    // first. This comes after the check above, so a line without factors is not put into edit
    // state for nothing.
    if (!mei.editing()) {
        mei.edit();
    }
    const int kind = ChooseFactor();
    // The price depends on the factor only on composite lines, and it is recomputed here only in
    // composite edit mode and after a real choice.
    if (kind != 0 && host_.compositeEditMode() &&
        mei.field("fGyoKu").asInteger() == core::linekind::kComposite) {
        engine_->CalcCompositePrice(0);
    }
}

// Copies from the record `hin_` stands on, so the item must have been found just before. An item
// without an image clears the field, and the former item's picture does not stay on the line.
void CodeEntry::CopyItemImage() {
    const db::Field image = hin_.field("fImage");
    if (image.isNull()) {
        doc_.TblMei.field("fImage").clear();
    } else {
        doc_.TblMei.field("fImage").setBlob(image.asBlob());
    }
}

}  // namespace estimate
