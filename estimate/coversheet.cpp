/*
 * Hooks the cover sheet's rules onto the header table's field events, so that typing into a field
 * checks it, stores it and fills the fields that depend on it. Text handlers refuse or convert
 * what was typed; the value they assign then passes through the field's validate handler, which
 * checks limits, looks codes up in the masters or offers a recalculation. A refusal shows a
 * message and throws ui::Abort, which ends the assignment. An unknown customer, person or group
 * code can be marked for registration, and the master row is added in TblKenAfterPost, from the
 * header as it then stands.
 */
#include "estimate/coversheet.h"

#include <algorithm>

#include "core/linecode.h"
#include "core/schema.h"
#include "core/settingsrecord.h"
#include "estimate/coverrules.h"
#include "estimate/rowdefaults.h"
#include "platform/db/openforscope.h"
#include "platform/db/table.h"
#include "platform/text/datetime.h"
#include "platform/text/format.h"
#include "platform/ui/abort.h"

namespace estimate {

namespace {

// These header fields share conditionSetText, which swaps a short number for a remark's text.
const char* const kConditionFields[] = {"fKMei", "fKBasyo", "fKigen", "fBikou", "fGaiyo", "fHarai"};
const char* const kLabourFields[] = {"fRoumu1", "fRoumu2", "fRoumu3", "fRoumu4", "fRoumu5"};
// Each name here needs an entry in rangeOf, or its value goes unchecked.
const char* const kRangedFields[] = {"fMM2", "fDD2", "fTRitsu", "fZRitsu", "fGrpCD"};
// The header fields emptied along with the customer code. fTRitsu, fHasu and fGrpCD are also
// filled from a customer but are not listed, so they keep their values.
const char* const kCustomerFields[] = {"fTei1", "fTei2", "fTAdd1", "fTAdd2", "fTTel1", "fTTel2", "fTYubin"};

struct Range {
    int low;
    int high;
};

// The field limits of the header's numeric cover fields.
std::optional<Range> rangeOf(std::string_view name) {
    // Both bounds are accepted values. Month and day start at 0, so a date part may be 0, while
    // fZRitsu starts at 1 and refuses 0.
    if (name == "fMM2") {
        return Range{0, 12};
    }
    if (name == "fDD2") {
        return Range{0, 31};
    }
    if (name == "fTRitsu") {
        return Range{0, 500};
    }
    if (name == "fZRitsu") {
        return Range{1, 100};
    }
    if (name == "fGrpCD") {
        return Range{0, 999};
    }
    return std::nullopt;
}

// A code text as the masters key it; nothing for a text that is no whole number.
std::optional<int> codeOf(std::string_view text) {
    return text::parseInt(text);
}

}  // namespace

// Reads the lines through a table object of its own, so no other table object's position or range
// is disturbed. The range has the same value at both ends, which limits the loop to one estimate,
// and the loop stops at the first tax line.
bool HasTaxLine(db::Session& session, const std::string& database, std::string_view misNo) {
    db::Table lines(session, database, std::string(core::tablefile::M8MEISAI));
    db::OpenForScope open(lines);
    lines.setRange({db::Value(misNo)}, {db::Value(misNo)});
    for (lines.first(); !lines.eof(); lines.next()) {
        if (core::IsTaxLine(static_cast<int>(lines.field("fGyoKu").asInteger()))) {
            return true;
        }
    }
    return false;
}

// The handlers are live as soon as the constructor returns. They capture `this` and the destructor
// clears them through `header_`, so the header table must outlive this object.
CoverSheet::CoverSheet(db::Table& header, CoverMasters masters, CoverHost& host)
    : header_(header), masters_(masters), host_(host) {
    attach();
}

CoverSheet::~CoverSheet() {
    detach();
}

// Text handlers run on typed text and validate handlers on the value being assigned, so code that
// calls setInteger or setValue skips the first kind but not the second. A field added here must
// also be named in detach().
void CoverSheet::attach() {
    auto& yy2 = header_.fieldEvents("fYY2");
    yy2.onGetText = [this](db::Field f, std::string& text, bool) { fYY2GetText(f, text); };
    yy2.onSetText = [this](db::Field f, std::string_view text) { fYY2SetText(f, text); };
    header_.fieldEvents("fHasu").onSetText = [this](db::Field f, std::string_view t) { fHasuSetText(f, t); };
    auto& zhasu = header_.fieldEvents("fZHasu");
    zhasu.onSetText = [this](db::Field f, std::string_view t) { fZHasuSetText(f, t); };
    zhasu.onValidate = [this](db::Field) { taxSettingValidate(); };
    header_.fieldEvents("fTanKu").onSetText = [this](db::Field f, std::string_view t) {
        fTanKuSetText(f, t);
    };
    header_.fieldEvents("fKeiCD").onSetText = [this](db::Field f, std::string_view t) {
        fKeiCDSetText(f, t);
    };
    auto& phyo = header_.fieldEvents("fPHyo");
    phyo.onSetText = [this](db::Field f, std::string_view t) { fPHyoSetText(f, t); };
    phyo.onValidate = [this](db::Field f) { fPHyoValidate(f); };
    header_.fieldEvents("fZSyori").onSetText = [this](db::Field f, std::string_view t) {
        fZSyoriSetText(f, t);
    };
    header_.fieldEvents("fZRitsu").onSetText = [this](db::Field f, std::string_view t) {
        fZRitsuSetText(f, t);
    };
    for (const char* name : kLabourFields) {
        auto& ev = header_.fieldEvents(name);
        ev.onSetText = [this](db::Field f, std::string_view t) { fRoumuSetText(f, t); };
        ev.onGetText = [this](db::Field f, std::string& text, bool) { fRoumuGetText(f, text); };
    }
    header_.fieldEvents("fSyaCD").onSetText = [this](db::Field f, std::string_view t) {
        fSyaCDSetText(f, t);
    };
    for (const char* name : kConditionFields) {
        header_.fieldEvents(name).onSetText = [this](db::Field f, std::string_view t) {
            conditionSetText(f, t);
        };
    }
    header_.fieldEvents("fTeiCD").onValidate = [this](db::Field f) { fTeiCDValidate(f); };
    header_.fieldEvents("fTanCD").onValidate = [this](db::Field f) { fTanCDValidate(f); };
    // fGrpCD and fZRitsu check their limits in their own validate handlers below.
    for (const char* name : kRangedFields) {
        auto& ev = header_.fieldEvents(name);
        const std::string field = name;
        // A validate handler already on the field is kept and runs after the limit check for fMM2,
        // fDD2 and fTRitsu. It has to be moved out first, because the assignment below replaces
        // it. fGrpCD and fZRitsu go to their own rules instead.
        auto next = std::move(ev.onValidate);
        ev.onValidate = [this, field, next](db::Field f) {
            const auto range = rangeOf(field);
            // Null skips the limits but still goes on to the field's further rule.
            if (range && !f.isNull()) {
                const int v = f.asInteger();
                if (v < range->low || v > range->high) {
                    refuse(std::to_string(v) + " は範囲外の値です。" + std::to_string(range->low) + " から " +
                           std::to_string(range->high) + " の範囲で入力してください。");
                }
            }
            if (field == "fGrpCD") {
                fGrpCDValidate(f);
            } else if (field == "fZRitsu") {
                taxSettingValidate();
            } else if (next) {
                next(f);
            }
        };
    }
}

// Assigning an empty set drops text and validate handlers alike. A field left out would keep a
// handler pointing at a destroyed CoverSheet.
void CoverSheet::detach() {
    for (const char* name : {"fYY2", "fHasu", "fZHasu", "fTanKu", "fKeiCD", "fPHyo", "fZSyori", "fZRitsu",
                             "fSyaCD", "fTeiCD", "fTanCD", "fGrpCD", "fMM2", "fDD2", "fTRitsu"}) {
        header_.fieldEvents(name) = {};
    }
    for (const char* name : kLabourFields) {
        header_.fieldEvents(name) = {};
    }
    for (const char* name : kConditionFields) {
        header_.fieldEvents(name) = {};
    }
}

// Does not return: the throw leaves the calling handler before it stores anything further. Callers
// rely on this when they use an optional right after the check that refuses an empty one.
void CoverSheet::refuse(std::string_view text, ui::MessageKind kind) {
    host_.message({std::string(text), {}, kind, ui::Buttons::Ok, true});
    throw ui::Abort{};
}

// Yes and Ok both count as consent, so the same test serves YesNo and OkCancel boxes; any other
// answer is a no.
bool CoverSheet::ask(std::string_view text, ui::Buttons buttons) {
    const ui::Answer a = host_.message({std::string(text), {}, ui::MessageKind::Confirmation, buttons, true});
    return a == ui::Answer::Yes || a == ui::Answer::Ok;
}

// Starts an edit from the Browse state alone, so a row already being edited or inserted keeps its
// pending changes.
void CoverSheet::ensureEditing() {
    if (header_.state() == db::TableState::Browse) {
        header_.edit();
    }
}

// --- estimate date ---

void CoverSheet::fYY2GetText(db::Field f, std::string& text) {
    const db::Field wa2 = header_.field("fWa2");
    // A null year goes in as "no value", which EraYearText shows as blank.
    text = EraYearText(f.isNull() ? std::nullopt : std::optional<int>(f.asInteger()), wa2.asInteger());
}

void CoverSheet::fYY2SetText(db::Field f, std::string_view text) {
    const int settingsWa = core::SettingsRecord(masters_.TblDrv).fWa();
    const auto year = ApplyEraYearText(text, header_.field("fWa2").asInteger(), settingsWa);
    if (!year) {
        refuse("'" + std::string(text) + "' は整数値ではありません\r\n年は整数で入力してください。");
    }
    ensureEditing();
    // Offset and year are stored as a pair. Typing nothing or 0 brings back the settings' offset,
    // and without this line the next year typed would be counted from the old one.
    header_.field("fWa2").setInteger(year->fWa2);
    f.setInteger(year->fYY2);
}

// --- code fields with words ---

void CoverSheet::fHasuSetText(db::Field f, std::string_view text) {
    if (const auto error = CheckRoundingCode(text)) {
        refuse(*error);
    }
    // The check has passed, so the text is exactly one character from '1' to '3' and the
    // subtraction gives 1 to 3.
    f.setInteger(text[0] - '0');
    host_.roundingWordChanged(RoundingWord(text));
}

void CoverSheet::fZHasuSetText(db::Field f, std::string_view text) {
    if (const auto error = CheckRoundingCode(text)) {
        refuse(*error);
    }
    // This assignment runs taxSettingValidate, so a new rounding code may lead to the
    // recalculation question.
    f.setString(text);
}

void CoverSheet::fTanKuSetText(db::Field f, std::string_view text) {
    if (CheckPriceKindCode(text)) {
        refuse(kMsgPriceKindCode);
    }
    f.setString(text);
}

void CoverSheet::fKeiCDSetText(db::Field f, std::string_view text) {
    if (const auto error = CheckHonorificCode(text)) {
        refuse(*error);
    }
    f.setString(text);
    // Code 4 stands for free text, so fKeisyo keeps what it holds. The host hears of the change
    // for every accepted code.
    if (text != "4") {
        ensureEditing();
        header_.field("fKeisyo").setString(HonorificFor(text));
    }
    host_.honorificChanged(text);
}

void CoverSheet::fPHyoSetText(db::Field f, std::string_view text) {
    // Taken before the field changes: both the payment check and the host's notice need the code
    // being replaced.
    const std::string oldCode = f.asString();
    if (const auto error = CheckPrintTitleCode(text, oldCode, header_.field("fNyuKu").asInteger(),
                                               header_.field("fNyukin").asFloat())) {
        refuse(*error);
    }
    // Read before the new code is stored, so the host receives the pattern in use under the old
    // title.
    const int oldPattern = host_.gridPatternNo();
    f.setString(text);
    ensureEditing();
    if (text != "3") {
        header_.field("fHyodai").setString(PrintTitleFor(text));
    }
    host_.printTitleChanged(oldCode, text, oldPattern);
}

// Runs while the new code is being assigned. Declining returns without a throw, so the code is
// still accepted and only the condition captions stay as they were. A code with no row in TblJMe
// leaves them alone too.
void CoverSheet::fPHyoValidate(db::Field f) {
    if (!ask("\r\n条件名を変更しますか？", ui::Buttons::OkCancel)) {
        return;
    }
    const auto code = codeOf(f.asString());
    if (!code) {
        return;
    }
    db::OpenForScope use(masters_.TblJMe);
    if (!masters_.TblJMe.locate("fCD", db::Value(*code))) {
        return;
    }
    ensureEditing();
    // Caption n comes from column n: fMei1 goes to fJyo1, up to fMei6 to fJyo6.
    for (int i = 1; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        header_.field("fJyo" + n).setValue(masters_.TblJMe.field("fMei" + n).value());
    }
}

void CoverSheet::fZSyoriSetText(db::Field f, std::string_view text) {
    if (const auto error = CheckTaxModeCode(text, header_.field("fZei").asFloat())) {
        refuse(*error);
    }
    // A null mode counts as "3", so going from null to "3" is no change and raises no question
    // below.
    const std::string oldMode = f.isNull() ? std::string("3") : f.asString();
    f.setString(text);
    host_.taxModeChanged(oldMode, text);
    // The question comes only on entering mode 3 with an amount present: "1" to "3" with fKin
    // 50000 asks, "3" to "3" or an fKin of 0 does not. The mode is already stored, so answering no
    // skips the recalculation and keeps the mode.
    if (text == "3" && oldMode != "3" && header_.field("fKin").asFloat() != 0) {
        const ui::Answer a = host_.message({"\r\n見積書を再計算して税込単価、税込金額を設定しますか？",
                                            {},
                                            ui::MessageKind::Information,
                                            ui::Buttons::YesNo,
                                            true});
        if (a == ui::Answer::Yes) {
            ensureEditing();
            host_.recalculate();
        }
    }
}

void CoverSheet::fZRitsuSetText(db::Field f, std::string_view text) {
    // Emptying the box means "use the settings' rate"; the field becomes null if the settings have
    // none.
    if (text.empty()) {
        const auto rate = core::SettingsRecord(masters_.TblDrv).fZRitsu();
        if (rate) {
            f.setFloat(*rate);
        } else {
            f.clear();
        }
        return;
    }
    const auto value = text::parseFloat(text);
    if (!value) {
        // The limits are only quoted here. A number outside them is refused later, by the validate
        // handler that setFloat runs.
        const Range range = *rangeOf("fZRitsu");
        refuse("'" + std::string(text) + "' は数値ではありません\r\n" + std::to_string(range.low) + " から " +
               std::to_string(range.high) + " の範囲で入力してください。");
    }
    f.setFloat(*value);
}

// Shared by fZHasu and fZRitsu. The mode is tested first, so the lines are read only in mode 2.
// Declining the question skips the recalculation but keeps the new setting, since nothing is
// thrown.
void CoverSheet::taxSettingValidate() {
    if (header_.field("fZSyori").asString() != "2" ||
        !HasTaxLine(header_.session(), header_.databaseName(), header_.field("fMisNo").asString())) {
        return;
    }
    if (!ask("この見積書は消費税行を含んでいます。新しい消費税の設定で見積書を再計算しますか？",
             ui::Buttons::OkCancel)) {
        return;
    }
    // The header's beforePost handler is off until this function ends, so a post made during the
    // recalculation does not run it. The header is put back into editing afterwards because the
    // setting's assignment is still under way.
    db::DetachEvent detached(header_.beforePost);
    host_.recalculate();
    ensureEditing();
}

// --- labour unit prices ---

void CoverSheet::fRoumuSetText(db::Field f, std::string_view text) {
    // The current value is the stored text, not the grouped display, so "+50" over a price shown
    // as 1,200 is evaluated as "1200+50".
    const auto stored = LabourPriceText(text, f.asString());
    if (!stored) {
        refuse(kMsgLabourPrice);
    }
    f.setString(*stored);
}

void CoverSheet::fRoumuGetText(db::Field f, std::string& text) {
    text = LabourPriceDisplay(f.asString());
}

// --- codes looked up in the masters ---

void CoverSheet::fSyaCDSetText(db::Field f, std::string_view text) {
    // An empty box stores 0 without a lookup, so no "not found" message appears.
    if (text.empty()) {
        f.setInteger(0);
        return;
    }
    const auto code = codeOf(text);
    bool found = false;
    if (code) {
        db::OpenForScope use(masters_.TblSya);
        found = masters_.TblSya.locate("fCD", db::Value(*code));
    }
    // Text that is no number and a number with no row are refused alike. Past this point `code`
    // holds a value.
    if (!found) {
        refuse("自社名コードがありません！", ui::MessageKind::Error);
    }
    f.setInteger(*code);
    host_.codeFound(GuideKind::OwnCompany, *code);
}

// An unknown code gives an empty name and no message, so this can be used for display alone.
std::string CoverSheet::OwnCompanyName(int code) {
    db::OpenForScope use(masters_.TblSya);
    if (!masters_.TblSya.locate("fCD", db::Value(code))) {
        return {};
    }
    return masters_.TblSya.field("fMei1").asString();
}

// `n` becomes part of the column name, so it must match an existing fMei column; fPHyoValidate
// uses 1 to 6.
std::string CoverSheet::ConditionName(int code, int n) {
    db::OpenForScope use(masters_.TblJMe);
    if (!masters_.TblJMe.locate("fCD", db::Value(code))) {
        return {};
    }
    return masters_.TblJMe.field("fMei" + std::to_string(n)).asString();
}

// Typing "12" stores the text of remark 12, or clears the field if there is no such remark. "1234"
// is too long for a remark code and is stored as typed.
void CoverSheet::conditionSetText(db::Field f, std::string_view text) {
    const auto remark = RemarkCode(text);
    if (!remark) {
        f.setString(text);
        return;
    }
    db::OpenForScope use(masters_.TblBco);
    if (masters_.TblBco.locate("fBikCD", db::Value(*remark))) {
        f.setString(masters_.TblBco.field("fBikou").asString());
    } else {
        f.clear();
    }
}

void CoverSheet::fTeiCDValidate(db::Field f) {
    // Dropped first, so a yes given for an earlier code cannot register the one now entered.
    customerMarked_ = false;
    const std::string text = f.asString();
    if (text.empty()) {
        for (const char* name : kCustomerFields) {
            header_.field(name).clear();
        }
        return;
    }
    const auto code = codeOf(text);
    bool found = false;
    if (code) {
        db::OpenForScope use(masters_.TblTis);
        db::Table& tis = masters_.TblTis;
        found = tis.locate("fTeiCD", db::Value(*code));
        if (found) {
            header_.field("fTei1").setValue(tis.field("fTei1").value());
            header_.field("fTei2").setValue(tis.field("fTei2").value());
            header_.field("fTAdd1").setValue(tis.field("fAdd1").value());
            header_.field("fTAdd2").setValue(tis.field("fAdd2").value());
            header_.field("fTTel1").setValue(tis.field("fTel1").value());
            header_.field("fTTel2").setValue(tis.field("fTel2").value());
            header_.field("fTYubin").setValue(tis.field("fYubin").value());
            header_.field("fTRitsu").setValue(tis.field("fTRitsu").value());
            // A customer's rounding code below 1 becomes 1, so RoundingWord has a word to give.
            const int hasu = std::max(1, tis.field("fHasu").asInteger());
            header_.field("fHasu").setInteger(hasu);
            const db::Value group = tis.field("fCD2").value();
            // setInteger does not go through fHasuSetText, so the host has to be told of the
            // rounding word here.
            host_.roundingWordChanged(RoundingWord(std::to_string(hasu)));
            // Set last: the group's own validation may ask a question.
            header_.field("fGrpCD").setValue(group.isNull() ? db::Value(0) : group);
        }
    }
    if (found) {
        // Text that is no number counts as 1 here and raises the question, while code 0 passes
        // quietly.
        host_.codeFound(GuideKind::Customers, *code);
    } else if (code.value_or(1) != 0) {
        // Only the answer is kept. The header's name and address stay as they are, ready to be
        // copied into the new customer row after the post.
        customerMarked_ = ask("提出先コードがありません！追加登録しますか？", ui::Buttons::YesNo);
    }
}

void CoverSheet::fTanCDValidate(db::Field f) {
    personMarked_ = false;
    const std::string text = f.asString();
    const auto code = codeOf(text);
    bool found = false;
    if (code) {
        db::OpenForScope use(masters_.TblTnt);
        found = masters_.TblTnt.locate("fTanCD", db::Value(*code));
        // The name is replaced only on a match, so an unknown code leaves a typed name for
        // registerPerson to use.
        if (found) {
            header_.field("fTMei").setValue(masters_.TblTnt.field("fTMei").value());
        }
    }
    if (found) {
        // Unlike the customer code, an empty person code clears nothing: fTMei stays and no
        // question is asked.
        host_.codeFound(GuideKind::Persons, *code);
    } else if (!text.empty() && code.value_or(1) != 0) {
        personMarked_ = ask("担当者コードがありません！追加登録しますか？", ui::Buttons::YesNo);
    }
}

void CoverSheet::fGrpCDValidate(db::Field f) {
    groupMarked_ = false;
    const int code = f.asInteger();
    // Code 0 means no group, so its name goes too. A customer without a group arrives here with 0.
    if (code == 0) {
        header_.field("fGrpMei").clear();
        return;
    }
    db::OpenForScope use(masters_.TblGrp);
    if (masters_.TblGrp.locate("fCD", db::Value(code))) {
        header_.field("fGrpMei").setValue(masters_.TblGrp.field("fMei").value());
        host_.codeFound(GuideKind::Groups, code);
        return;
    }
    groupMarked_ = ask("グループコードがありません！追加登録しますか？", ui::Buttons::YesNo);
}

// --- posting ---

void CoverSheet::TblKenBeforePost(double today) {
    const core::SettingsRecord settings(masters_.TblDrv);
    header_.field("fNengo1").setString(settings.fNengo());
    if (const auto parts = text::decodeDateTime(today)) {
        header_.field("fYY1").setInteger(parts->year);
        header_.field("fMM1").setInteger(parts->month);
        header_.field("fDD1").setInteger(parts->day);
    }
    header_.field("fWa1").setInteger(settings.fWa());
    // Filled only when 0, so an estimate dated in another era keeps its own offset.
    if (header_.field("fWa2").asInteger() == 0) {
        header_.field("fWa2").setInteger(settings.fWa());
    }
    ZeroNullNumbers(header_);
    // Labour prices are stored as text, so their blank value is the string "0", which
    // LabourPriceDisplay shows as nothing.
    for (const char* name : kLabourFields) {
        if (header_.field(name).isNull()) {
            header_.field(name).setString("0");
        }
    }
    if (header_.field("fPPatNo").isNull()) {
        header_.field("fPPatNo").setString("0");
    }
}

// Must run after the header's post has succeeded, so that a failed or cancelled estimate adds no
// master rows.
void CoverSheet::TblKenAfterPost() {
    if (customerMarked_) {
        registerCustomer();
    }
    if (personMarked_) {
        registerPerson();
    }
    if (groupMarked_) {
        registerGroup();
    }
}

void CoverSheet::registerCustomer() {
    // Dropped before anything can fail, so the next post does not try the same registration again.
    customerMarked_ = false;
    const std::string text = header_.field("fTeiCD").asString();
    const auto code = codeOf(text);
    if (!code) {
        return;
    }
    db::OpenForScope use(masters_.TblTis);
    db::Table& tis = masters_.TblTis;
    // Looked up again because the code may have been added since the question was asked. The
    // existing row is left untouched and the user is told.
    if (tis.locate("fTeiCD", db::Value(*code))) {
        host_.message({"他のﾕｰｻﾞｰが先に提出先ｺｰﾄﾞ " + text + " を登録しています",
                       {},
                       ui::MessageKind::Warning,
                       ui::Buttons::Ok,
                       true});
        return;
    }
    tis.append();
    tis.field("fTeiCD").setInteger(*code);
    tis.field("fTei1").setValue(header_.field("fTei1").value());
    tis.field("fTei2").setValue(header_.field("fTei2").value());
    tis.field("fTRitsu").setValue(header_.field("fTRitsu").value());
    tis.field("fHasu").setValue(header_.field("fHasu").value());
    tis.field("fAdd1").setValue(header_.field("fTAdd1").value());
    tis.field("fAdd2").setValue(header_.field("fTAdd2").value());
    tis.field("fTel1").setValue(header_.field("fTTel1").value());
    tis.field("fTel2").setValue(header_.field("fTTel2").value());
    tis.field("fYubin").setValue(header_.field("fTYubin").value());
    // The new customer starts without a group, whatever fGrpCD the header holds.
    tis.field("fCD2").setInteger(0);
    try {
        tis.post();
    } catch (...) {
        // Takes the half-made row back out of the shared table before passing the error on;
        // otherwise the next user of TblTis would find it still being inserted.
        tis.cancel();
        throw;
    }
}

// Follows the steps of registerCustomer, but the code and the name are all a new person row
// receives.
void CoverSheet::registerPerson() {
    personMarked_ = false;
    const std::string text = header_.field("fTanCD").asString();
    const auto code = codeOf(text);
    if (!code) {
        return;
    }
    db::OpenForScope use(masters_.TblTnt);
    db::Table& tnt = masters_.TblTnt;
    if (tnt.locate("fTanCD", db::Value(*code))) {
        host_.message({"他のﾕｰｻﾞｰが先に担当者ｺｰﾄﾞ " + text + " を登録しています",
                       {},
                       ui::MessageKind::Warning,
                       ui::Buttons::Ok,
                       true});
        return;
    }
    tnt.append();
    tnt.field("fTanCD").setInteger(*code);
    tnt.field("fTMei").setValue(header_.field("fTMei").value());
    try {
        tnt.post();
    } catch (...) {
        tnt.cancel();
        throw;
    }
}

void CoverSheet::registerGroup() {
    groupMarked_ = false;
    const int code = header_.field("fGrpCD").asInteger();
    // The group may have been set back to 0 since the question, and 0 is not a group to register.
    if (code == 0) {
        return;
    }
    db::OpenForScope use(masters_.TblGrp);
    db::Table& grp = masters_.TblGrp;
    if (grp.locate("fCD", db::Value(code))) {
        host_.message({"他のﾕｰｻﾞｰが先にｸﾞﾙｰﾌﾟｺｰﾄﾞ " + std::to_string(code) + " を登録しています",
                       {},
                       ui::MessageKind::Warning,
                       ui::Buttons::Ok,
                       true});
        return;
    }
    grp.append();
    grp.field("fCD").setInteger(code);
    grp.field("fMei").setValue(header_.field("fGrpMei").value());
    try {
        grp.post();
    } catch (...) {
        // As with customers, the pending row is cancelled first, so a failed post leaves TblGrp
        // free for the next lookup.
        grp.cancel();
        throw;
    }
}

}  // namespace estimate
