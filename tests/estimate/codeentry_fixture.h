#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/rounding.h"
#include "core/schema.h"
#include "core/settingsregistry.h"
#include "core/tablesetup.h"
#include "estimate/codeentry.h"
#include "estimate/misdocument.h"
#include "estimate/recalcengine.h"
#include "estimate/rowdefaults.h"
#include "tests/support/detailentryhost.h"
#include "tests/support/estimaterows.h"

// An estimate "FrmMis" open as its window holds it, an item master with classes, items and sets,
// the code entry attached to the line table, and a host that records what the window was asked.
namespace estimate_test {

// One object plays three interfaces, so a test can set the answers and read the calls in one
// place. An unset optional stands for a cancelled question. The records grow until a test clears
// them.
class RecordingHost : public testsupport::QuietDetailEntryHost,
                      public estimate::MisDocumentHost,
                      public core::TotalsHost {
public:
    // DetailEntryHost
    estimate::DetailEntryState& entryState() override { return state; }
    int currentGridColumn() override { return column; }
    int shownItem() override { return item; }
    bool tableFormInput() override { return tableForm; }
    bool compositeView() override { return composite; }
    bool compositeEditMode() override { return compositeEdit; }
    // Every box is answered with Ok, so a test cannot follow a refusal by the user through this
    // path.
    ui::Answer message(const ui::Message& box) override {
        messages.push_back(box.text);
        return ui::Answer::Ok;
    }
    void showInputGuide(int fieldNo) override { guides.push_back(fieldNo); }
    void materialGuideShowCode(int code) override { guideCodes.push_back(code); }
    void showMaterialGuide() override { ++guideShown; }
    estimate::GuideSearchResult materialGuideSearch(const std::string& text) override {
        searches.push_back(text);
        return searchResult;
    }
    // The question about the factors of an item. It shares factorRows with chooseLabourFactor, so
    // the length of that vector counts both kinds of question.
    std::optional<estimate::FactorChoice> chooseFactor(const core::LabourFactorRows& rows) override {
        factorRows.push_back(rows);
        return factorChoice;
    }
    int kakeKu() override { return kakeKuValue; }
    void setDefaultKakeKu(int kind) override { defaultKakeKu = kind; }
    std::string sumStr() override { return sumStrValue; }
    std::optional<double> askSetCount() override {
        ++setCountAsked;
        return setCount;
    }
    void ShowKouItem(int shown) override { shownAgain.push_back(shown); }
    void setGridRowMode() override { ++rowModes; }
    void repaintGrid() override {}

    // MisDocumentHost
    std::optional<std::string> chooseSaveAsName(const estimate::SaveAsRequest&) override {
        return std::nullopt;
    }
    bool undoAvailable() const override { return undo; }
    void setUndoAvailable(bool value) override { undo = value; }

    // TotalsHost
    void warn(const std::string& text) override { warnings.push_back(text); }
    // The question a formula asks when it needs a factor. Its second message also goes to
    // formulaQuestions, which tells it apart from the item's own question.
    std::optional<int> chooseLabourFactor(const core::LabourFactorRows& rows, const std::string&,
                                          const std::string& message2) override {
        factorRows.push_back(rows);
        formulaQuestions.push_back(message2);
        return formulaFactor;
    }
    void headerTotalsPosted(std::string_view) override {}

    // The window's entry state; the names below read and write its fields.
    estimate::DetailEntryState state{.FErrCol = 999, .FCodeMode = 1, .FGridEditing = true};
    // These are references into state, so a test and the code entry see the same values. A copied
    // host would still refer to the state of the original.
    int& errCol = state.FErrCol;
    std::uint8_t& codeMode = state.FCodeMode;
    std::uint8_t& guideCol = state.FGuideCol;
    std::int16_t& insRow = state.FInsRow;
    bool& gridEditing = state.FGridEditing;
    int column = 1;
    int item = 0;
    bool tableForm = false;
    bool composite = false;
    bool compositeEdit = false;
    int kakeKuValue = 0;
    std::string sumStrValue = std::string(core::kDefaultSumStr);
    estimate::GuideSearchResult searchResult;
    std::optional<estimate::FactorChoice> factorChoice;
    std::optional<int> formulaFactor;
    std::optional<double> setCount;
    bool undo = false;

    std::vector<std::string> messages;
    std::vector<std::string> warnings;
    std::vector<int> guides;
    std::vector<int> guideCodes;
    int guideShown = 0;  // times the hidden material guide was asked to show
    std::vector<std::string> searches;
    std::vector<core::LabourFactorRows> factorRows;
    std::vector<std::string> formulaQuestions;
    std::vector<int> shownAgain;
    int setCountAsked = 0;
    // -1 is no factor kind, so a test can tell that the default was not set at all.
    int defaultKakeKu = -1;
    int rowModes = 0;
};

// Opens one estimate with an empty item 0, a price rate of 100 % and 10 % tax. The item master has
// classes but no items, so a test adds those it needs before typing their codes.
class CodeEntryTest : public WorkFolderTest {
protected:
    CodeEntryTest() {
        core::AmountRounding = 1;
        core::CostQtyMode = 1;
        core::PriceDecimals = 1;
        std::filesystem::create_directories(root_ / "items");
        // The item master gets a folder and alias of its own below the work folder, and its tables
        // are created empty before rows are added.
        session_->addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
        core::CreateMissingTables(*session_->database("ZOLTHIN6"), core::itemMasterTableDefs());

        // A class covers a thousand codes: 1010 belongs to class 1 and 5099 to class 5. An item
        // without a category takes the one of its class, 100 for class 1.
        addItemRow("M7HIMST.DB", {{"fCD", 1}, {"fMei", "資材"}, {"fHinsyu", 100}});
        addItemRow("M7HIMST.DB", {{"fCD", 2}, {"fMei", "分類なし品種"}});
        addItemRow("M7HIMST.DB", {{"fCD", 5}, {"fMei", "経費"}, {"fHinsyu", 9900}});
        // Defaults of category 100. The two rates and the factor names differ from each other, so
        // a test can see which one was copied.
        addMaster("M7HINCD.DB", {{"fCD", 100},
                                 {"fMei", "材料"},
                                 {"fRi1", 15},
                                 {"fRi2", 20},
                                 {"fHokyu", 1.5},
                                 {"fKakeMei1", "歩掛A"},
                                 {"fKakeMei2", "歩掛B"},
                                 {"fKakeMei3", "歩掛C"}});

        // The header and the item row must exist before the document is opened and placed on item
        // 0 below.
        addWork("M8KENMEI.DB", {{"fMisNo", kKey},
                                {"fTanKu", "1"},
                                {"fTRitsu", 100},
                                {"fHasu", 1},
                                {"fZRitsu", 10},
                                {"fZHasu", "1"},
                                {"fZSyori", "1"},
                                {"fPHyo", "1"},
                                {"fNyuKu", 0}});
        addWork("M8KBN.DB", {{"fMisNo", kKey}, {"fKouNo", 0}, {"fFLG", 1}, {"fOKouNo", 0}});

        doc_ = std::make_unique<estimate::MisDocument>(*session_, kKey, host_);
        doc_->OpenTables();
        doc_->PositionOnKey(0);
        db::Table& mei = doc_->TblMei;
        // What the line rules and the posting do around code entry, reduced to what these tests
        // read: every assignment of a quantity or price recomputes the amounts, and a posted line
        // belongs to the item shown and carries no blank numbers.
        engine_ = std::make_unique<estimate::RecalcEngine>(*doc_, calcTables(), host_);
        // fSouTan is not in this list. Its amount is therefore right only if it is written before
        // one of these fields, whose assignment recomputes the line.
        for (const char* field : {"fMSu", "fGSu", "fMTan", "fMGen", "fTeiTan"}) {
            mei.fieldEvents(field).onValidate = [this](db::Field) { engine_->CalcLineAmounts(); };
        }
        // Takes the item from the host when the line is posted, so a test can change host_.item up
        // to that moment.
        mei.beforePost = [this](db::Table& t) {
            t.field("fMisNo").setString(kKey);
            t.field("fKouNo").setInteger(host_.item);
            // Only a line without a number takes insRow. A posted line that is edited again keeps
            // its place.
            if (t.field("fGyoNo").asInteger() == 0) {
                t.field("fGyoNo").setInteger(host_.insRow);
            }
            estimate::ZeroNullNumbers(t);
        };
        entry_ = std::make_unique<estimate::CodeEntry>(*doc_, calcTables(), itemTables(), host_, host_);
    }
    // The code entry and the engine were built on the document, so they go before it. The host and
    // the session outlive all three.
    ~CodeEntryTest() override {
        entry_.reset();
        engine_.reset();
        doc_.reset();
    }

    core::CalcTables calcTables() { return {*session_, "ZOLTINI6", *session_, "ZOLTTBL6"}; }
    core::ItemMasterTables itemTables() { return {*session_, "ZOLTHIN6"}; }

    void addItemRow(const char* table, const Values& values) { addRow("ZOLTHIN6", table, values); }
    // An item of the item master with its prices.
    void addItem(int code, const char* name, const Values& more = {}) {
        Values values = {{"fCD", code},
                         {"fMei", name},
                         {"fTani", "個"},
                         {"fTanka", 1000.0},
                         {"fGenka", 600.0},
                         {"fTeika", 1200.0},
                         {"fHinban", "HB-" + std::to_string(code)}};
        values.insert(values.end(), more.begin(), more.end());
        addItemRow("M8HINMEI.DB", values);
    }
    // Writes through the header table the document already has open, so the change reaches the
    // next typed code without reopening anything.
    void setHeader(const Values& values) {
        db::Table& ken = doc_->TblKen;
        ken.edit();
        for (const auto& [name, value] : values) {
            ken.field(name).setValue(value);
        }
        ken.post();
    }
    // Changes the first row of the settings table through a separate handle. It has to run before
    // the code is typed that depends on it.
    void setSettings(const Values& values) {
        db::Table drv(*session_, "ZOLTINI6", "M8drv.DB");
        drv.open();
        drv.first();
        drv.edit();
        for (const auto& [name, value] : values) {
            drv.field(name).setValue(value);
        }
        drv.post();
    }

    db::Table& mei() { return doc_->TblMei; }
    db::Field field(const char* name) { return mei().field(name); }
    double number(const char* name) { return core::NumberOf(mei().field(name)); }

    // A new line being inserted at `at`, as the grid starts one.
    void newLine(int at) {
        host_.insRow = static_cast<std::int16_t>(at);
        mei().append();
    }
    // The text confirmed in the code cell of a new line.
    void typeCode(const std::string& text, int at = 1) {
        // A line already being inserted or edited is reused, and `at` is then ignored. This lets a
        // test type twice into one cell or fill fields before the code.
        if (mei().state() == db::TableState::Browse) {
            newLine(at);
        }
        field("fHinCD").setText(text);
    }

    RecordingHost host_;
    std::unique_ptr<estimate::MisDocument> doc_;
    std::unique_ptr<estimate::RecalcEngine> engine_;
    std::unique_ptr<estimate::CodeEntry> entry_;
};

}  // namespace estimate_test
