#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/schema.h"
#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "printing/numberitems.h"
#include "printing/tfrmqr0.h"
#include "tests/support/application.h"

// A work folder with the estimate work tables, the settings record and the own-company master,
// and a report form to put print-item labels on.
namespace printing_test {

using Values = std::vector<std::pair<const char*, db::Value>>;

class ReportTablesTest : public ::testing::Test {
protected:
    // A report cuts and condenses its texts by the widths of the faces that draw them, whatever
    // its output.
    static void SetUpTestSuite() { testsupport::EnsureApplication("test_printing"); }

    ReportTablesTest() {
        root_ = testsupport::FreshTestFolder("printing-");
        std::filesystem::create_directories(root_ / "work");
        session_ = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        session_->addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        const auto work = session_->database("ZOLTINI6");
        core::CreateWorkTables(*work);
        core::CreateMissingTables(
            *work, {core::findTableDef(core::tablefile::M8drv), core::findTableDef(core::tablefile::M8SYA)});
    }
    ~ReportTablesTest() override {
        session_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::unique_ptr<db::Table> table(std::string_view name) {
        return std::make_unique<db::Table>(*session_, "ZOLTINI6", std::string(name));
    }

    // Appends one row to `name`; the table is closed again afterwards.
    void addRow(std::string_view name, const Values& values) {
        auto t = table(name);
        t->open();
        t->append();
        for (const auto& [field, value] : values) {
            t->field(field).setValue(value);
        }
        t->post();
    }

    // A label for the item on band digit and page design, right-aligned when asked, with the
    // caption " " a layout gives it.
    printables::TZEQRLabel& label(int band, int design, int item, bool right = false) {
        return labelNamed(printing::ItemLabelName(band * 10 + design, item), right);
    }
    printables::TZEQRLabel& labelNamed(const std::string& name, bool right = false) {
        auto& l = form_.Add<printables::TZEQRLabel>(name, &form_.QRBand1);
        // Wide enough for the values the tests fill in: a text longer than its box loses characters.
        printables::TZEPrintableSize size;
        size.SetDimension(printables::TZEPrintableSize::kWidth, 1500);
        size.SetDimension(printables::TZEPrintableSize::kHeight, 50);
        l.SetSize(size);
        l.SetCaption(" ");
        if (right) {
            l.SetAlignment(printables::TAlignment::taRightJustify);
        }
        return l;
    }
    std::string caption(const std::string& name) const {
        const auto* l = form_.Find<printables::TZEQRLabel>(name);
        return l != nullptr ? l->Caption() : "(none)";
    }
    std::string caption(int band, int design, int item) const {
        return caption(printing::ItemLabelName(band * 10 + design, item));
    }

    std::filesystem::path root_;
    std::unique_ptr<db::Session> session_;
    printing::TFrmQr0 form_;
};

}  // namespace printing_test
