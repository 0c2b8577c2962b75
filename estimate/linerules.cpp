/*
 * Gives the fields of the estimate's line table their typing, validation and display behaviour.
 * attach() hangs handlers on the field events of TblMei. Typed text passes a permission check, is
 * evaluated or looked up in a master, checked against its limits and then stored, and validating a
 * quantity or price has the engine recalculate the line. The get-text handlers turn stored values
 * into what the grid shows, depending on the line kind. Bad input is either reported and dropped,
 * or refused with ui::Abort; the host shows the messages and holds the entry state.
 */
#include "estimate/linerules.h"

#include <array>
#include <span>
#include <utility>

#include "core/amountrows.h"
#include "core/expression.h"
#include "core/linecode.h"
#include "core/money.h"
#include "core/rounding.h"
#include "core/settingsrecord.h"
#include "core/totals.h"
#include "estimate/misdocument.h"
#include "estimate/recalcengine.h"
#include "platform/db/errors.h"
#include "platform/db/openforscope.h"
#include "platform/db/table.h"
#include "platform/text/ascii.h"
#include "platform/text/cp932.h"
#include "platform/text/format.h"
#include "platform/ui/abort.h"

namespace estimate {

namespace {

// These groups decide which handlers a field gets in attach() and loses in detach(), so a field
// added to a group is covered by both.
constexpr std::array kQuantityFields = {"fMSu", "fGSu"};
constexpr std::array kPriceFields = {"fMTan", "fMGen", "fKin", "fTeiTan"};
// A validated change to one of these recalculates the line. fKin belongs to the price group but
// not to this one, so this class starts no recalculation from it.
constexpr std::array kAmountInputs = {"fMSu", "fGSu", "fMTan", "fMGen", "fTeiTan"};
constexpr std::array kAsTypedFields = {"fHinban", "fDate",   "fKaMei0", "fKaMei1",
                                       "fKaMei2", "fKaMei3", "fKaMei4", "fKaMei5"};
constexpr std::array kMasterValueFields = {"fMasTan", "fMasGen", "fMKake1", "fMKake2", "fMKake3",
                                           "fMKake4", "fMKake5", "fRitsu1", "fRitsu2", "fHokyu"};
constexpr std::array kMasterShownFields = {"fMasTan", "fMasGen", "fMKake4", "fMKake5"};
// Stored amounts shown with thousands separators, zero blank.
constexpr std::array kStoredAmountFields = {"fGen",   "fZai",   "fZGen",  "fRoumu",  "fRGen",
                                            "fKeihi", "fKGen",  "fEKei",  "fEGen",   "fEKei1",
                                            "fEGen1", "fEKei2", "fEGen2", "fTeiKin", "fSouKin"};
// Codes and factors shown blank when 0 (a heading line carries none of them).
constexpr std::array kZeroBlankFields = {"fKake", "fHinsyu", "fGyoKu"};

// Limits of typed values: quantities to 3 decimals, prices to 1.
constexpr double kQuantityLimit = 999999.999;
constexpr int kLastSupplierCode = 999;
constexpr double kPriceLimit = 9999999999.9;

// An empty text counts as blank just like null, so a code field that was emptied by typing can
// still receive the default code.
bool isBlank(const db::Field& f) {
    return f.isNull() || f.asString().empty();
}

// A number field or a number text; nothing for a text that is no number (a get-text must not
// fail while the grid paints).
std::optional<double> numberOf(const db::Field& f) {
    // Null and empty text both count as 0. Only a non-empty text that does not parse gives
    // nothing, and the callers then show the raw text or fall back to 0.
    if (f.isNull()) {
        return 0.0;
    }
    if (f.category() == db::FieldCategory::Text) {
        const std::string s = f.asString();
        return s.empty() ? std::optional<double>(0.0) : text::parseFloat(s);
    }
    return f.asFloat();
}

int lineKind(db::Table& mei) {
    return mei.field("fGyoKu").asInteger();
}

bool isLinkLine(db::Table& mei) {
    return core::LinkedItemNo(mei.field("fHinCD")).has_value();
}

// An integer typed into a field: empty is 0; a text that is no whole number is refused with the
// table layer's conversion message.
int integerText(const db::Field& f, std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    if (const auto n = text::parseInt(text)) {
        return *n;
    }
    throw db::Error("'" + std::string(text) + "' は有効な整数ではありません (" + f.name() + ")");
}

// A header text field holding a small number ("1".."3"); 0 when blank or no number.
int headerNumber(const db::Field& f) {
    if (f.isNull()) {
        return 0;
    }
    if (f.category() == db::FieldCategory::Text) {
        return text::parseInt(f.asString()).value_or(0);
    }
    return f.asInteger();
}

// Writes at most four decimals and no thousands separators, so the result can be put in front of a
// typed operator and evaluated again: 1000.5 gives "1000.5", not "1,000.5".
std::string numberText(double v) {
    return text::formatFloat("0.####", v);
}

}  // namespace

// The handlers are live as soon as the object exists. They capture `this` and reach the document,
// engine, totals and host through it, so those must stay alive as long as this object does.
LineRules::LineRules(MisDocument& doc, RecalcEngine& engine, core::ItemTotals& totals, LineMasters masters,
                     DetailEntryHost& host)
    : doc_(doc), engine_(engine), totals_(totals), masters_(masters), host_(host) {
    attach();
}

// Without this the table would keep handlers that point to a destroyed object. It also means that
// the document must still exist when this destructor runs.
LineRules::~LineRules() {
    detach();
}

// One handler often serves several fields and tells them apart by the field passed in. Assigning a
// slot replaces whatever handler it held before. A slot newly filled here must also be cleared in
// detach().
void LineRules::attach() {
    db::Table& mei = doc_.TblMei;
    using db::Field;
    for (const char* name : kAmountInputs) {
        mei.fieldEvents(name).onValidate = [this](Field f) { TblMeifMSuValidate(f); };
    }
    for (const char* name : kQuantityFields) {
        mei.fieldEvents(name).onSetText = [this](Field f, std::string_view t) { TblMeifMSuSetText(f, t); };
    }
    for (const char* name : kPriceFields) {
        mei.fieldEvents(name).onSetText = [this](Field f, std::string_view t) { TblMeifMTanSetText(f, t); };
        mei.fieldEvents(name).onGetText = [this](Field f, std::string& t, bool) { TblMeifMTanGetText(f, t); };
    }
    mei.fieldEvents("fSouTan").onSetText = [this](Field f, std::string_view t) {
        TblMeifSouTanSetText(f, t);
    };
    // The tax-included price reads as a price: thousands grouped, one decimal at most.
    mei.fieldEvents("fSouTan").onGetText = [](Field f, std::string& t, bool display) {
        if (display) {
            t = f.isNull() ? std::string() : text::formatFloat(",#.#", f.asFloat());
        }
    };
    mei.fieldEvents("fHinsyu").onSetText = [this](Field f, std::string_view t) {
        TblMeifHinsyuSetText(f, t);
    };
    mei.fieldEvents("fTani").onSetText = [this](Field f, std::string_view t) { TblMeifTaniSetText(f, t); };
    mei.fieldEvents("fMei").onSetText = [this](Field f, std::string_view t) { TblMeifMeiSetText(f, t); };
    for (const char* name : kAsTypedFields) {
        mei.fieldEvents(name).onSetText = [this](Field f, std::string_view t) { TblMeifHinbanSetText(f, t); };
    }
    mei.fieldEvents("fKake").onSetText = [this](Field f, std::string_view t) { TblMeifKakeSetText(f, t); };
    mei.fieldEvents("fKake1").onSetText = [this](Field f, std::string_view t) { TblMeifKake1SetText(f, t); };
    for (const char* name : kMasterValueFields) {
        mei.fieldEvents(name).onSetText = [this](Field f, std::string_view t) { TblMeifMasTanSetText(f, t); };
    }
    for (const char* name : kMasterShownFields) {
        mei.fieldEvents(name).onGetText = [this](Field f, std::string& t, bool) {
            TblMeifMasTanGetText(f, t);
        };
    }
    mei.fieldEvents("fHatCD").onSetText = [this](Field f, std::string_view t) { TblMeifHatCDSetText(f, t); };
    mei.fieldEvents("fHatCD").onValidate = [this](Field f) { TblMeifHatCDValidate(f); };
    mei.fieldEvents("fMSu").onGetText = [this](Field f, std::string& t, bool) { TblMeifMSuGetText(f, t); };
    mei.fieldEvents("fGSu").onGetText = [this](Field f, std::string& t, bool) { TblMeifGSuGetText(f, t); };
    mei.fieldEvents("fGyoNo").onGetText = [this](Field f, std::string& t, bool) {
        TblMeifGyoNoGetText(f, t);
    };
    mei.fieldEvents("fImage").onGetText = [this](Field f, std::string& t, bool) {
        TblMeifImageGetText(f, t);
    };
    for (const char* name : kStoredAmountFields) {
        // When the text is not wanted for display, `t` is left as it came in, so the separators
        // and blanked zeros do not reach the editor.
        mei.fieldEvents(name).onGetText = [](Field f, std::string& t, bool display) {
            if (display) {
                t = StoredAmountText(f);
            }
        };
    }
    for (const char* name : kZeroBlankFields) {
        mei.fieldEvents(name).onGetText = [](Field f, std::string& t, bool display) {
            if (display) {
                t = ZeroBlankText(f);
            }
        };
    }
}

void LineRules::detach() {
    // Only the slots attach() fills: other blocks hang their own events on the same fields.
    db::Table& mei = doc_.TblMei;
    for (const char* name : kAmountInputs) {
        mei.fieldEvents(name).onValidate = nullptr;
    }
    mei.fieldEvents("fHatCD").onValidate = nullptr;
    for (const auto& group :
         {std::span<const char* const>(kQuantityFields), std::span<const char* const>(kPriceFields),
          std::span<const char* const>(kAsTypedFields), std::span<const char* const>(kMasterValueFields)}) {
        for (const char* name : group) {
            mei.fieldEvents(name).onSetText = nullptr;
        }
    }
    for (const char* name : {"fSouTan", "fHinsyu", "fTani", "fMei", "fKake", "fKake1", "fHatCD"}) {
        mei.fieldEvents(name).onSetText = nullptr;
    }
    for (const auto& group :
         {std::span<const char* const>(kPriceFields), std::span<const char* const>(kMasterShownFields),
          std::span<const char* const>(kStoredAmountFields),
          std::span<const char* const>(kZeroBlankFields)}) {
        for (const char* name : group) {
            mei.fieldEvents(name).onGetText = nullptr;
        }
    }
    for (const char* name : {"fMSu", "fGSu", "fGyoNo", "fImage", "fSouTan"}) {
        mei.fieldEvents(name).onGetText = nullptr;
    }
}

// --- refusals ---

void LineRules::entryError(std::string_view text) {
    host_.entryState().FErrCol = host_.currentGridColumn();
    host_.message({std::string(text), {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
}

// Does not return: the Abort is thrown after the user has closed the message, so code behind a
// call may rely on the check having passed.
void LineRules::refuse(std::string_view text, ui::MessageKind kind) {
    host_.message({std::string(text), {}, kind, ui::Buttons::Ok, true});
    throw ui::Abort{};
}

// The text must not be empty, since its first character is read; callers handle empty input
// before. Nothing is returned once an error has been reported, while a warning raised during
// evaluation is shown and the value is still used.
std::optional<double> LineRules::typedValue(db::Field f, std::string_view text) {
    // A leading operator applies the text to the field's current value: "*1.1" on 1000 is
    // 1000*1.1, "-100" is 1000-100. The whole expression is what gets checked and evaluated.
    std::string expression(text);
    // On an empty field the current value counts as 0, so "-5" becomes "0-5" and gives -5. On a
    // field that already holds 20 the same text gives 15, so a negative number cannot simply be
    // typed over an existing value.
    if (text.front() == '*' || text.front() == '+' || text.front() == '-' || text.front() == '/') {
        expression = numberText(numberOf(f).value_or(0)) + expression;
    }
    if (core::ExpressionHasError(expression)) {
        entryError(DisplayLabel(f.name()) + "入力の誤り");
        return std::nullopt;
    }
    return core::EvalExpression(expression, [this](const std::string& warning) {
        host_.message({warning, {}, ui::MessageKind::Warning, ui::Buttons::Ok, true});
    });
}

// --- validate ---

void LineRules::TblMeifMSuValidate(db::Field) {
    CalcLineAmounts();
}

void LineRules::CalcLineAmounts() {
    engine_.CalcLineAmounts();
}

// --- quantities ---

void LineRules::TblMeifMSuSetText(db::Field f, std::string_view text) {
    db::Table& mei = doc_.TblMei;
    // On tax and subtotal lines the two quantity fields hold a range of line numbers, as
    // TblMeifMSuGetText shows, so in table form typed text is ignored without a message.
    if (host_.tableFormInput() && !mei.field("fGyoKu").isNull()) {
        const int kind = lineKind(mei);
        if (kind == core::linekind::kTax || kind == core::linekind::kSubtotal) {
            return;
        }
    }
    // Reset before the checks, because entryError() writes the current column into the same field.
    // Resetting afterwards would lose the position of the error.
    host_.entryState().FErrCol = 999;
    if (!text.empty()) {
        const std::optional<double> value = typedValue(f, text);
        if (!value) {
            return;
        }
        // The limit is tested on the value before rounding, and in both directions. A value
        // outside it leaves the field unchanged.
        if (*value > kQuantityLimit || *value < -kQuantityLimit) {
            entryError("項目 '" + DisplayLabel(f.name()) +
                       "' は6桁以内（少数点以下最大3桁）で入力してください");
            return;
        }
        f.setString(numberText(core::RoundAmount(1, 3, *value)));
        ApplyDefaultCode();
    } else {
        f.clear();
    }
    // A cost quantity that is still null takes over the estimate quantity: typing 12 into fMSu
    // sets both to 12. A cost quantity already present, even 0, is kept. Clearing fGSu itself also
    // brings it back to the value of fMSu.
    const db::Field gsu = mei.field("fGSu");
    if (gsu.isNull()) {
        gsu.setValue(mei.field("fMSu").value());
    }
}

// --- prices ---

void LineRules::TblMeifMTanSetText(db::Field f, std::string_view text) {
    if (!CanEditCell(f.name())) {
        return;
    }
    db::Table& mei = doc_.TblMei;
    host_.entryState().FErrCol = 999;
    // Such a line carries words instead of a price. Text typed as unit price goes to fTanStr, text
    // from the other price columns to fKinStr, and the numeric prices become 0. TblMeifMTanGetText
    // shows nothing for a null field, so the 0 in fMTan is also what lets the word appear.
    if (lineKind(mei) == core::linekind::kPriceWord) {
        // The width is counted in Shift-JIS columns, where a kanji takes two: 12 columns are the
        // six kanji named in the message.
        if (text::sjisWidth(text) > 12) {
            refuse("\r\n漢字６文字以内で入力してください", ui::MessageKind::Warning);
        }
        mei.field(f.name() == "fMTan" ? "fTanStr" : "fKinStr").setString(text);
        mei.field("fMTan").setString("0");
        mei.field("fMGen").setString("0");
        mei.field("fTeiTan").setFloat(0);
        return;
    }
    if (text.empty()) {
        f.clear();
        return;
    }
    const std::optional<double> value = typedValue(f, text);
    if (!value) {
        return;
    }
    if (*value > kPriceLimit || *value < -kPriceLimit) {
        entryError("項目 '" + DisplayLabel(f.name()) + "' は10桁以内（少数点以下最大1桁）で入力してください");
        return;
    }
    const double v = core::RoundAmount(1, 1, *value);
    // The unit price and its tax-included twin fSouTan are kept in step. A payment line carries no
    // tax, so both hold the same amount; other lines add the tax with the rate and rounding mode
    // of the estimate header.
    if (f.name() == "fMTan") {
        const db::Field souTan = mei.field("fSouTan");
        if (lineKind(mei) == core::linekind::kPayment) {
            souTan.setFloat(v);
        } else {
            souTan.setFloat(core::RoundWithRate(taxRounding(), core::PriceDecimals, taxRate(), v));
        }
    }
    // A text field receives the number without separators, so numberOf() can parse it again.
    if (f.category() == db::FieldCategory::Text) {
        f.setString(numberText(v));
    } else {
        f.setFloat(v);
    }
    ApplyDefaultCode();
}

// Read from the header on each call, so a changed rate applies to the next price typed. A blank or
// non-numeric header field counts as 0, which means no tax.
int LineRules::taxRate() {
    return headerNumber(doc_.TblKen.field("fZRitsu"));
}

int LineRules::taxRounding() {
    return headerNumber(doc_.TblKen.field("fZHasu"));
}

// The opposite direction of TblMeifMTanSetText: the tax-included price is typed and the unit price
// follows. Only a plain number is accepted here, no expression. Empty text stores 0, and text that
// is no number throws before either field is changed.
void LineRules::TblMeifSouTanSetText(db::Field f, std::string_view text) {
    double s = 0;
    if (!text.empty()) {
        const std::optional<double> typed = text::parseFloat(text);
        if (!typed) {
            throw db::Error("'" + std::string(text) + "' は有効な浮動小数点数ではありません (" + f.name() +
                            ")");
        }
        s = core::RoundAmount(1, 1, *typed);
    }
    f.setFloat(s);
    db::Table& mei = doc_.TblMei;
    if (lineKind(mei) == core::linekind::kPayment) {
        mei.field("fMTan").setString(numberText(s));
        return;
    }
    // Takes the tax out again: 1100 at a rate of 10 gives 1100 * 100 / 110 = 1000. With a rate of
    // 0 the price stays as typed, apart from rounding.
    const double price = core::RoundAmount(taxRounding(), core::PriceDecimals, s * 100 / (taxRate() + 100));
    mei.field("fMTan").setString(numberText(price));
}

// --- category ---

void LineRules::TblMeifHinsyuSetText(db::Field f, std::string_view text) {
    if (!CanEditCell(f.name())) {
        return;
    }
    const int category = integerText(f, text);
    // 0 stands for no category and passes; otherwise 100 and 9999 are the first and last values
    // accepted. The refusal comes before the field is set, so the old category survives it.
    if (category != 0 && (category < 100 || category > 9999)) {
        refuse("\r\n項目 '" + DisplayLabel(f.name()) + "' は 100 から 9999 の範囲が許されます",
               ui::MessageKind::Error);
    }
    f.setInteger(category);
    db::Table& mei = doc_.TblMei;
    totals_.SplitAmountByCategory(mei);
    {
        db::OpenForScope use(masters_.TblHsy);
        db::Table& hsy = masters_.TblHsy;
        if (hsy.findKey({db::Value(category)})) {
            // The category's rates are only defaults: a rate on the line that is not 0 is kept,
            // and a null rate in the category master does not overwrite the line's 0.
            const auto takeIfZero = [&mei, &hsy](const char* lineField, const char* categoryField) {
                const db::Field own = mei.field(lineField);
                const db::Field given = hsy.field(categoryField);
                if (own.asFloat() == 0 && !given.isNull()) {
                    own.setValue(given.value());
                }
            };
            takeIfZero("fRitsu1", "fRi1");
            takeIfZero("fRitsu2", "fRi2");
            takeIfZero("fHokyu", "fHokyu");
            host_.guideFollow(LineGuideKind::Categories, category);
            host_.propertyCategoryName(hsy.field("fMei").asString());
        } else {
            // For a category the master does not list, the two rates go back to 0 and the name in
            // the properties is emptied; fHokyu keeps its value.
            mei.field("fRitsu1").setInteger(0);
            mei.field("fRitsu2").setInteger(0);
            host_.propertyCategoryName({});
        }
    }
    recalcCompositeFromMaster();
}

// Does nothing unless the host is in composite edit mode and the line is a composite one. Handlers
// call it last, so the price is worked out from the values just stored.
void LineRules::recalcCompositeFromMaster() {
    if (host_.compositeEditMode() && lineKind(doc_.TblMei) == core::linekind::kComposite) {
        engine_.CalcCompositePrice(0);
    }
}

// --- unit and name ---

void LineRules::TblMeifTaniSetText(db::Field f, std::string_view text) {
    if (host_.tableFormInput()) {
        const int kind = lineKind(doc_.TblMei);
        if (kind == core::linekind::kTax || kind == core::linekind::kSubtotal) {
            return;
        }
    }
    if (text.empty()) {
        f.clear();
        return;
    }
    if (text.empty() || !::text::allDigits(text)) {
        f.setString(text);
        return;
    }
    // Text made only of digits is taken as a unit code and replaced by the name from the master.
    // An unknown code therefore leaves an empty unit, and a unit consisting only of digits cannot
    // be entered.
    f.setString(masterName(masters_.TblTan, text, "fMei"));
}

// Gives an empty text both for a code that does not parse as an integer and for one the master
// does not list, so callers cannot tell the two apart. The master is opened for the lookup only.
std::string LineRules::masterName(db::Table& master, std::string_view code, const char* nameField) {
    const std::optional<int> n = text::parseInt(code);
    if (!n) {
        return {};
    }
    db::OpenForScope use(master);
    return master.findKey({db::Value(*n)}) ? master.field(nameField).asString() : std::string();
}

void LineRules::TblMeifMeiSetText(db::Field f, std::string_view text) {
    // Short input may be a code: "120" is three columns wide and is looked up in TblKom, while
    // "1200" is stored as a name. With FCodeMode above 0 even short digits are stored as typed.
    if (host_.entryState().FCodeMode > 0 || text::sjisWidth(text) > 3) {
        f.setString(text);
        ApplyDefaultCode();
        return;
    }
    if (text.empty()) {
        f.clear();
        return;
    }
    if (!text.empty() && ::text::allDigits(text)) {
        f.setString(masterName(masters_.TblKom, text, "fMei"));
        return;
    }
    f.setString(text);
    ApplyDefaultCode();
}

// --- fields stored as typed ---

void LineRules::TblMeifHinbanSetText(db::Field f, std::string_view text) {
    if (CanEditCell(f.name())) {
        f.setString(text);
    }
}

void LineRules::TblMeifKakeSetText(db::Field f, std::string_view text) {
    if (!CanEditCell(f.name())) {
        return;
    }
    if (text.empty()) {
        // Empty text stores 0 instead of null, and ZeroBlankText shows that 0 as blank again.
        f.setFloat(0);
    } else {
        f.setString(text);
    }
}

void LineRules::TblMeifKake1SetText(db::Field f, std::string_view text) {
    f.setString(text);
    db::Table& mei = doc_.TblMei;
    const int kind = f.isNull() ? 0 : f.asInteger();
    // Choosing a factor kind copies the matching master factor into the line: kind 3 takes fMKake3
    // into fKake. Any other kind leaves fKake as it is.
    if (kind >= 1 && kind <= 5) {
        mei.field("fKake").setValue(mei.field("fMKake" + std::to_string(kind)).value());
    }
    recalcCompositeFromMaster();
}

void LineRules::TblMeifMasTanSetText(db::Field f, std::string_view text) {
    if (!CanEditCell(f.name())) {
        return;
    }
    f.setString(text);
    recalcCompositeFromMaster();
}

// --- supplier ---

void LineRules::TblMeifHatCDValidate(db::Field /*f*/) {}

void LineRules::TblMeifHatCDSetText(db::Field f, std::string_view text) {
    if (!CanEditCell(f.name())) {
        return;
    }
    const int code = integerText(f, text);
    if (code > kLastSupplierCode) {
        refuse("\r\n項目 '" + DisplayLabel(f.name()) + "' は 0 から 999 の範囲が許されます",
               ui::MessageKind::Error);
    }
    // 0 is "no supplier", which the supplier master does not list.
    if (code != 0) {
        db::OpenForScope use(masters_.TblHat);
        if (!masters_.TblHat.findKey({db::Value(code)})) {
            refuse("発注先コードがありません！", ui::MessageKind::Error);
        }
    }
    // Reached only when the code is 0 or was found in the master; a refused code leaves the
    // previous supplier in place. The guide follows after the field has been set.
    f.setInteger(code);
    if (code != 0) {
        host_.guideFollow(LineGuideKind::Suppliers, code);
    }
}

// --- default code and cell permission ---

void LineRules::ApplyDefaultCode() {
    db::Table& mei = doc_.TblMei;
    const db::Field code = mei.field("fHinCD");
    if (!isBlank(code)) {
        return;
    }
    const core::SettingsRecord settings(masters_.TblDrv);
    const int defaultCode = settings.fAHinCD();
    if (defaultCode == 0) {
        return;
    }
    {
        // The default code is given without the item lookup that typing a code runs.
        db::DetachEvent lookup(mei.fieldEvents("fHinCD").onValidate);
        code.setString(std::to_string(defaultCode));
    }
    const db::Field category = mei.field("fHinsyu");
    // A default category in the settings wins. Otherwise it comes from the class of the default
    // code, found by integer division, so all codes of one class share a category. If the class is
    // not listed, the category stays unchanged.
    if (settings.fAHsyCD() != 0) {
        category.setInteger(settings.fAHsyCD());
        return;
    }
    db::OpenForScope use(masters_.TblHme);
    if (masters_.TblHme.findKey({db::Value(defaultCode / core::code::kClassSize)})) {
        category.setValue(masters_.TblHme.field("fHinsyu").value());
    }
}

// Restricts typing only in table form; elsewhere each field is open. Callers drop the input
// without a message when this returns false.
bool LineRules::CanEditCell(std::string_view field) {
    if (!host_.tableFormInput()) {
        return true;
    }
    db::Table& mei = doc_.TblMei;
    const int kind = lineKind(mei);
    // Among lines with a kind, tax and subtotal lines are closed entirely, comments refuse a
    // supplier and price-word lines refuse a cost price. What remains open includes fKin, which an
    // ordinary line does not accept.
    if (kind != 0) {
        if (kind == core::linekind::kTax || kind == core::linekind::kSubtotal) {
            return false;
        }
        if (kind == core::linekind::kComment && field == "fHatCD") {
            return false;
        }
        if (kind == core::linekind::kPriceWord && field == "fMGen") {
            return false;
        }
        return true;
    }
    // Kind 0 covers both ordinary lines and lines that stand for a sub-item; the latter are
    // recognised by their code and accept no typing here.
    if (isLinkLine(mei)) {
        return false;
    }
    return field != "fKin";
}

// --- get-text ---

void LineRules::TblMeifMSuGetText(db::Field f, std::string& text) {
    if (f.isNull()) {
        text.clear();
        return;
    }
    db::Table& mei = doc_.TblMei;
    const int kind = lineKind(mei);
    // The two quantity fields are shown together as a range: 3 in fMSu and 8 in fGSu read "3～8行".
    // TblMeifGSuGetText leaves its own cell blank on these lines, so the end is not shown twice.
    if (kind == core::linekind::kTax || kind == core::linekind::kSubtotal) {
        const auto whole = [](const db::Field& x) {
            const std::optional<double> v = numberOf(x);
            return v ? text::formatFloat("0", *v) : x.asString();
        };
        text = whole(f) + "～" + whole(mei.field("fGSu")) + "行";
        return;
    }
    text = quantityText(f);
}

void LineRules::TblMeifGSuGetText(db::Field f, std::string& text) {
    const int kind = lineKind(doc_.TblMei);
    if (f.isNull() || kind == core::linekind::kTax || kind == core::linekind::kSubtotal) {
        text.clear();
        return;
    }
    text = quantityText(f);
}

std::string LineRules::quantityText(const db::Field& f) {
    const std::optional<double> v = numberOf(f);
    if (!v) {
        return f.asString();
    }
    // Zero is shown as blank; other values are grouped with up to three decimals, so 1234.5 reads
    // "1,234.5".
    return *v == 0 ? std::string() : text::formatFloat("#,##0.###", *v);
}

void LineRules::TblMeifMTanGetText(db::Field f, std::string& text) {
    if (f.isNull()) {
        text.clear();
        return;
    }
    db::Table& mei = doc_.TblMei;
    if (lineKind(mei) == core::linekind::kPriceWord) {
        // The cost and list price of a price-word line are shown as blank, since they hold only
        // the zeros stored with the word.
        const std::string& name = f.name();
        text = name == "fMTan"  ? mei.field("fTanStr").asString()
               : name == "fKin" ? mei.field("fKinStr").asString()
                                : std::string();
        return;
    }
    const std::optional<double> v = numberOf(f);
    if (!v) {
        text = f.asString();
        return;
    }
    text = *v == 0 ? std::string() : text::formatFloat("#,##0.#", *v);
}

void LineRules::TblMeifMasTanGetText(db::Field f, std::string& text) {
    db::Table& mei = doc_.TblMei;
    if (f.isNull() || isLinkLine(mei) || lineKind(mei) == core::linekind::kTax) {
        text.clear();
        return;
    }
    const std::string& name = f.name();
    // The third section of each format applies to zero and prints nothing. Prices are grouped with
    // at most one decimal, factors have four fixed decimals: 0.85 reads "0.8500".
    const char* format = (name == "fMasTan" || name == "fMasGen") ? ",0.#;;#" : "0.0000;;#.####";
    text = text::formatFloat(format, f.asFloat());
}

std::string LineRules::StoredAmountText(const db::Field& f) {
    const std::optional<double> v = numberOf(f);
    if (!v) {
        return f.asString();
    }
    return text::formatFloat("#,###;-#,###;#", *v);
}

std::string LineRules::ZeroBlankText(const db::Field& f) {
    const std::optional<double> v = numberOf(f);
    if (!v) {
        return f.asString();
    }
    if (f.name() == "fKake") {
        // The line's factor has four fixed decimals, like the master factors beside it; the codes
        // in this group are shown as whole numbers.
        return text::formatFloat("0.0000;;#.####", *v);
    }
    return *v == 0 ? std::string() : text::formatFloat("0", *v);
}

void LineRules::TblMeifGyoNoGetText(db::Field f, std::string& text) {
    db::Table& mei = doc_.TblMei;
    const bool inserting = mei.state() == db::TableState::Insert;
    // Only posted lines count; the line being inserted is not one yet. Outside an insert the
    // question is only whether the item has a line: asked for every row a grid shows, a count of
    // the item's lines would make showing an item of n lines take n² steps.
    const bool hasLines = inserting ? mei.recordCount() > 0 : !mei.isEmpty();
    text =
        GyoNoText(f.isNull() ? 0 : f.asInteger(), hasLines, inserting, inserting, host_.entryState().FInsRow);
}

std::string LineRules::GyoNoText(int number, bool itemHasLines, bool inserting, bool isNewLine, int insRow) {
    if (!itemHasLines) {
        return "1";
    }
    if (inserting) {
        if (isNewLine) {
            return std::to_string(insRow);
        }
        return std::to_string(number >= insRow ? number + 1 : number);
    }
    return std::to_string(number);
}

// A null picture and an empty one are treated alike; the mark appears only when there is data.
void LineRules::TblMeifImageGetText(db::Field f, std::string& text) {
    text = f.isNull() || f.asBlob().empty() ? std::string() : std::string("○");
}

// --- lookup columns ---

std::optional<int> LineRules::compositeCode() {
    db::Table& mei = doc_.TblMei;
    if (lineKind(mei) != core::linekind::kComposite) {
        return std::nullopt;
    }
    db::OpenForScope use(masters_.TblHsy);
    db::Table& hsy = masters_.TblHsy;
    if (!hsy.findKey({db::Value(mei.field("fHinsyu").asInteger())}) || hsy.field("fFTanCD").isNull()) {
        return std::nullopt;
    }
    return hsy.field("fFTanCD").asInteger();
}

std::string LineRules::FTanCDText() {
    const std::optional<int> code = compositeCode();
    return code ? std::to_string(*code) : std::string();
}

// Goes from the line to its composite code, then to that code's formula record, and spells out the
// letters. The line's own factor kind decides what T stands for, so two lines with the same code
// can show different texts. `which` = 2 picks the second formula, any other value the first.
std::string LineRules::FSikiText(int which) {
    const std::optional<int> code = compositeCode();
    if (!code) {
        return {};
    }
    db::OpenForScope use(masters_.TblFuk);
    if (!masters_.TblFuk.findKey({db::Value(*code)})) {
        return {};
    }
    const std::string formula = masters_.TblFuk.field(which == 2 ? "fSiki2" : "fSiki1").asString();
    return FormulaLegend(formula, doc_.TblMei.field("fKake1").asInteger());
}

std::string LineRules::HatMeiText() {
    const db::Field code = doc_.TblMei.field("fHatCD");
    if (code.isNull()) {
        return {};
    }
    return masterName(masters_.TblHat, std::to_string(code.asInteger()), "fMei");
}

// --- texts ---

std::string LineRules::DisplayLabel(std::string_view field) {
    static constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
        {"fMSu", "見積数"}, {"fGSu", "原価数"},    {"fMTan", "単　価"}, {"fMGen", "原　価"},
        {"fKin", "金  額"}, {"fTeiTan", "定　価"}, {"fHinsyu", "品種"}, {"fHatCD", "発注"},
    };
    for (const auto& [name, label] : kLabels) {
        if (name == field) {
            return std::string(label);
        }
    }
    // A field without a label appears in messages under its field name.
    return std::string(field);
}

// The replacements run one after another, each over the result of the one before. "A*T" with kake1
// = 2 becomes "単価*T", then "単価*D" and finally "単価*歩2".
std::string LineRules::FormulaLegend(std::string_view formula, int kake1) {
    std::string s(formula);
    const auto replaceAll = [&s](char letter, std::string_view by) {
        std::string out;
        out.reserve(s.size());
        for (char c : s) {
            if (c == letter) {
                out += by;
            } else {
                out += c;
            }
        }
        s = std::move(out);
    };
    replaceAll('A', "単価");
    replaceAll('B', "原価");
    replaceAll('V', "定価");
    static constexpr std::string_view kFactorLetters[] = {"C", "D", "Q", "R", "S"};
    if (s.find('T') != std::string::npos && kake1 >= 1 && kake1 <= 5) {
        replaceAll('T', kFactorLetters[kake1 - 1]);
    }
    // C, D and E have to come before G, H and I, whose names 労C, 労D and 労E bring these letters
    // back in. J to M have other meanings here than in CalcFormulaLegend, so the two tables cannot
    // be exchanged.
    static constexpr std::pair<char, std::string_view> kLetters[] = {
        {'C', "歩1"}, {'D', "歩2"}, {'Q', "歩3"}, {'R', "歩4"}, {'S', "歩5"},
        {'E', "労A"}, {'F', "労B"}, {'G', "労C"}, {'H', "労D"}, {'I', "労E"},
        {'J', "率1"}, {'K', "率2"}, {'L', "定1"}, {'M', "定2"}, {'U', "補給率"},
    };
    for (const auto& [letter, by] : kLetters) {
        replaceAll(letter, by);
    }
    return s;
}

}  // namespace estimate
