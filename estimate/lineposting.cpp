#include "estimate/lineposting.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/itemtree.h"
#include "core/linecode.h"
#include "core/rowops.h"
#include "core/settingsrecord.h"
#include "estimate/autoregister.h"
#include "estimate/detailentryhost.h"
#include "estimate/misdocument.h"
#include "estimate/rowdefaults.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/ui/abort.h"

namespace estimate {

namespace {

constexpr int kNoError = 999;
constexpr int kNoParent = 1000;
constexpr std::uint16_t kKeyTab = 9;
constexpr std::uint16_t kKeyDown = 40;
constexpr int kGuideRowMode = 38;
constexpr int kKouRenNoHeading = 2;
constexpr int kKouRenFollow = 0;

class BusyCursor {
public:
    explicit BusyCursor(DetailEntryHost& host) : host_(host) { host_.setBusy(true); }
    ~BusyCursor() { host_.setBusy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    DetailEntryHost& host_;
};

}  // namespace

LinePosting::LinePosting(MisDocument& doc, const core::CalcTables& tables, db::Session& itemSession,
                         DetailEntryHost& host, core::TotalsHost& totals)
    : doc_(doc),
      tables_(tables),
      host_(host),
      totalsHost_(totals),
      totals_(std::make_unique<core::ItemTotals>(tables, totals)),
      lines_(tables.work, tables.workDatabase, "M8MEISAI.DB"),
      items_(tables.work, tables.workDatabase, "M8KBN.DB"),
      drv_(tables.work, tables.workDatabase, "M8drv.DB"),
      hin_(itemSession, "ZOLTHIN6", "M8HINMEI.DB") {}

LinePosting::~LinePosting() = default;

void LinePosting::Attach() {
    db::Table& mei = doc_.TblMei;
    mei.beforePost = [this](db::Table&) { TblMeiBeforePost(); };
    mei.afterPost = [this](db::Table&) { TblMeiAfterPost(); };
    mei.afterCancel = [this](db::Table&) { TblMeiAfterCancel(); };
    mei.afterInsert = [this](db::Table&) { TblMeiAfterInsert(); };
}

// --- before post ---

void LinePosting::TblMeiBeforePost() {
    db::Table& mei = doc_.TblMei;
    if (host_.entryState().FErrCol != kNoError) {
        throw ui::Abort{};
    }
    if (mei.state() == db::TableState::Insert && mei.field("fHinCD").asString().empty()) {
        mei.cancel();
        throw ui::Abort{};
    }
    // Completing the line must not recompute its amounts from the prices.
    db::DetachEvent unitPrice(mei.fieldEvents("fMTan").onValidate);
    db::DetachEvent costPrice(mei.fieldEvents("fMGen").onValidate);

    // A line stays in the item it was typed in, also when it is posted on the way to another.
    mei.field("fKouNo").setInteger(lineItem());
    mei.field("fMisNo").setString(doc_.key());
    ZeroNullNumbers(mei);
    for (const char* name : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"}) {
        if (mei.field(name).isNull()) {
            mei.field(name).setString("0");
        }
    }
    mei.field("fSHin").setInteger(core::ReadCode(mei.field("fHinCD")).value_or(0));
    host_.showLineCategory(mei.field("fHinsyu").asInteger());
    // A new line whose place is taken (a line 0 an older version left behind) is refused before
    // anything is written for it: the store would refuse it only after a new link's sub-item had
    // been hung under the item.
    if (mei.state() == db::TableState::Insert) {
        lines_.open();
        lines_.cancelRange();
        if (lines_.findKey({db::Value(doc_.key()), db::Value(mei.field("fKouNo").asInteger()),
                            db::Value(mei.field("fGyoNo").asInteger())})) {
            throw db::KeyViolation(mei.tableName());
        }
    }

    // The hierarchy and the item master change together or not at all.
    db::Transaction tx(tables_.work.database(tables_.workDatabase));
    try {
        linkBookkeeping();
        if (host_.autoMaster()) {
            AutoRegisterItem();
        }
    } catch (...) {
        core::ResetAfterFailure({&lines_, &items_});
        throw;
    }
    tx.commit();
}

void LinePosting::linkBookkeeping() {
    db::Table& mei = doc_.TblMei;
    const std::string& key = doc_.key();
    const int owner = mei.field("fKouNo").asInteger();
    const int code = core::ReadCode(mei.field("fHinCD")).value_or(0);
    int old = 0;
    if (mei.state() == db::TableState::Edit) {
        lines_.open();
        lines_.cancelRange();
        if (lines_.findKey({db::Value(key), db::Value(mei.field("fKouNo").asInteger()),
                            db::Value(mei.field("fGyoNo").asInteger())})) {
            old = core::ReadCode(lines_.field("fHinCD")).value_or(0);
        }
    }
    if (old == code) {
        return;
    }

    items_.open();
    items_.cancelRange();
    std::vector<std::pair<int, int>> reflag;  // sub-item, flag of its descendants
    if (core::IsLinkCode(old)) {
        if (items_.findKey({db::Value(key), db::Value(old)})) {
            items_.edit();
            items_.field("fFLG").setInteger(0);
            items_.field("fOKouNo").setInteger(kNoParent);
            items_.post();
            reflag.emplace_back(old, 0);
        }
        host_.entryState().FTreeStale = true;
    }
    if (core::IsLinkCode(code)) {
        if (items_.findKey({db::Value(key), db::Value(code)})) {
            items_.edit();
            reflag.emplace_back(code, 1);
        } else {
            items_.append();
            items_.field("fMisNo").setString(key);
            items_.field("fKouNo").setInteger(code);
        }
        items_.field("fFLG").setInteger(1);
        items_.field("fOKouNo").setInteger(owner);
        ZeroNullNumbers(items_);
        items_.post();
    }
    items_.close();

    for (const auto& [item, flag] : reflag) {
        const std::vector<int> repeated = core::SetSubtreeFlag(tables_, key, item, flag);
        if (!repeated.empty()) {
            totalsHost_.warn(core::TreeDamageMessage(doc_.Caption, repeated));
        }
    }
}

void LinePosting::AutoRegisterItem() {
    AutoRegisterSettings settings;
    settings.fHikCD = settingsHikCD();
    settings.fAColor = core::SettingsRecord(drv_).fAColor();
    settings.fTRitsu = doc_.TblKen.field("fTRitsu").asInteger();
    if (estimate::AutoRegisterItem(doc_.TblMei, hin_, settings)) {
        host_.refreshMaterialGuide();
    }
}

int LinePosting::settingsHikCD() {
    drv_.open();
    drv_.first();
    return core::SettingsRecord(drv_).fHikCD().value_or(0);
}

// --- after post ---

void LinePosting::TblMeiAfterPost() {
    db::Table& mei = doc_.TblMei;
    if (mei.field("fHinCD").asString().empty()) {
        return;
    }
    const std::string key = doc_.key();
    const int shown = host_.shownItem();
    // The item of the line posted: the one shown, unless the line was posted on the way to another.
    const int item = mei.field("fKouNo").asInteger();
    const int code = core::ReadCode(mei.field("fHinCD")).value_or(0);
    const std::string name = mei.field("fMei").asString();
    int a = mei.field("fGyoNo").asInteger();
    {
        BusyCursor busy(host_);
        if (a == 0) {
            a = insertLineNumber(item);
        }
        // Separate from the numbering: a formula that cannot be evaluated leaves the totals as they
        // were, but never the new line without its number.
        db::Transaction tx(tables_.work.database(tables_.workDatabase));
        totals_->RecalcLineAmounts(key, item, a, 0);
        totals_->RecalcSubtotalAndTaxLines(key, item);
        totals_->RecalcTotals(key, item);
        tx.commit();
    }

    if (core::IsLinkCode(code)) {
        drv_.open();
        drv_.first();
        const int kouRen = core::SettingsRecord(drv_).fKouRen();
        if (kouRen != kKouRenNoHeading) {
            lines_.open();
            lines_.cancelRange();
            if (lines_.findKey({db::Value(key), db::Value(code), db::Value(1)})) {
                if (kouRen == kKouRenFollow &&
                    core::ReadCode(lines_.field("fHinCD")) == core::code::kHeading &&
                    lines_.field("fMei").asString() != name) {
                    lines_.edit();
                    lines_.field("fMei").setString(name);
                    lines_.post();
                }
            } else {
                addHeadingLine(code);
            }
            if (item == shown) {
                host_.entryState().FInsRow = 2;
            }
            lines_.close();
        }
        host_.writeRecoveryCopy();
        if (item != shown) {
            // The window has moved on: the tree follows when it is next rebuilt, nothing else moves.
            host_.entryState().FTreeStale = true;
            return;
        }
        host_.rebuildSelectedNode(shown, false);
        host_.selectChildNode(code);
        if (doc_.TblMei.isEmpty()) {
            host_.entryState().FGridEditing = true;
        } else if (!host_.tableFormInput()) {
            host_.entryState().FGridEditing = false;
            host_.setGridRowMode();
            host_.showInputGuide(kGuideRowMode);
        }
        return;
    }
    if (item != shown) {
        host_.writeRecoveryCopy();
        return;
    }

    if (host_.entryState().FTreeStale) {
        host_.rebuildSelectedNode(shown, true);
        host_.entryState().FTreeStale = false;
    }
    host_.ShowKouItem(shown);
    mei.findKey({db::Value(key), db::Value(shown), db::Value(a)});
    const int count = mei.recordCount();
    const std::uint16_t lastKey = host_.entryState().FLastKey;
    if (a == count && (lastKey == kKeyDown || (lastKey == kKeyTab && !host_.entryState().FShiftDown))) {
        host_.entryState().FInsRow = static_cast<std::int16_t>(count + 1);
        host_.writeRecoveryCopy();
        return;
    }
    if (!host_.tableFormInput()) {
        host_.entryState().FGridEditing = false;
        host_.setGridRowMode();
    }
    host_.DBGrd1ColEnter();
    host_.writeRecoveryCopy();
}

int LinePosting::lineItem() {
    db::Table& mei = doc_.TblMei;
    if (mei.state() == db::TableState::Edit) {
        return mei.field("fKouNo").asInteger();
    }
    // A new line belongs to the item whose lines the table walks.
    const std::vector<db::Value>& low = mei.rangeLow();
    if (mei.hasRange() && low.size() >= 2 && low[1] == mei.rangeHigh()[1] && low[1].isInteger()) {
        return static_cast<int>(low[1].integer());
    }
    return host_.shownItem();
}

// The new line (posted as number 0) takes number FInsRow; the lines from there on move down by one
// and the ranges of subtotal and tax lines follow. FInsRow outside the item's lines counts as its
// nearest end, so the new line never keeps number 0 nor leaves a gap.
int LinePosting::insertLineNumber(int item) {
    const std::string& key = doc_.key();
    const int shown = item;
    lines_.open();
    lines_.setRange({db::Value(key), db::Value(shown)}, {db::Value(key), db::Value(shown)});
    const int count = lines_.recordCount();  // with the new line
    const int at = std::clamp<int>(host_.entryState().FInsRow, 1, std::max(count, 1));

    db::Transaction tx(tables_.work.database(tables_.workDatabase));
    try {
        core::ShiftLineRefs(tables_, key, shown, 1, at);
        renumberFrom(item, at);
    } catch (...) {
        core::ResetAfterFailure({&lines_});
        throw;
    }
    tx.commit();
    lines_.close();
    return at;
}

void LinePosting::renumberFrom(int item, int at) {
    const std::string& key = doc_.key();
    const int shown = item;
    std::vector<int> moved;
    for (lines_.first(); !lines_.eof(); lines_.next()) {
        const int n = lines_.field("fGyoNo").asInteger();
        if (n >= at) {
            moved.insert(moved.begin(), n);
        }
    }
    for (const int n : moved) {  // from the last line backwards, so no number is taken twice
        if (lines_.findKey({db::Value(key), db::Value(shown), db::Value(n)})) {
            lines_.edit();
            lines_.field("fGyoNo").setInteger(n + 1);
            lines_.post();
        }
    }
    if (lines_.findKey({db::Value(key), db::Value(shown), db::Value(0)})) {
        lines_.edit();
        lines_.field("fGyoNo").setInteger(at);
        lines_.post();
    }
}

void LinePosting::addHeadingLine(int subItem) {
    const std::string name = doc_.TblMei.field("fMei").asString();
    lines_.append();
    lines_.field("fMisNo").setString(doc_.key());
    lines_.field("fKouNo").setInteger(subItem);
    lines_.field("fGyoNo").setInteger(1);
    lines_.field("fHinCD").setString(std::to_string(core::code::kHeading));
    lines_.field("fMei").setString(name);
    for (const char* field : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"}) {
        lines_.field(field).setString("0");
    }
    lines_.field("fGyoKu").setInteger(core::linekind::kItemName);
    lines_.field("fHikCD").setInteger(settingsHikCD());
    ZeroNullNumbers(lines_);
    lines_.post();
}

// --- cancel and insert ---

void LinePosting::TblMeiAfterCancel() {
    // Nothing of the line was stored: the estimate is as changed as it was before the line.
    doc_.FModified = host_.entryState().modifiedBeforeLine;
    host_.entryState().FErrCol = kNoError;
    host_.entryState().FGuideCol = 0;
    if (!host_.tableFormInput()) {
        host_.entryState().FGridEditing = false;
        host_.setGridRowMode();
    }
    host_.DBGrd1ColEnter();
}

void LinePosting::TblMeiAfterInsert() {
    host_.focusCodeColumn();
}

}  // namespace estimate
