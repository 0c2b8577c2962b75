#include "shell/enterkey.h"

#include <gtest/gtest.h>

namespace {

using shell::FocusKind;

TEST(EnterKey, TranslationTable) {
    struct Case {
        FocusKind focus;
        bool tableInput;
        bool tableFormChecked;
        bool inserting;
        int errorColumn;
        std::optional<int> key;
    };
    constexpr int Down = shell::kKeyDown, Tab = shell::kKeyTab, Enter = shell::kKeyEnter;
    const Case cases[] = {
        // Detail grid with table-form input: down unless a line is being inserted.
        {FocusKind::DataGrid, true, true, false, 999, Down},
        {FocusKind::DataGrid, true, true, true, 999, Tab},
        {FocusKind::DataGrid, true, false, false, 999, Tab},
        {FocusKind::DataGrid, true, false, true, 999, Tab},
        // Grid without table-input flag: Enter stays.
        {FocusKind::DataGrid, false, true, false, 999, Enter},
        {FocusKind::DataGrid, false, false, true, 999, Enter},
        // Cover-sheet edits and radio buttons move to the next control.
        {FocusKind::DataEdit, false, false, false, 999, Tab},
        {FocusKind::DataEdit, true, true, false, 999, Tab},
        {FocusKind::RadioButton, false, false, true, 999, Tab},
        {FocusKind::Other, true, true, false, 999, Enter},
        // A field in error: nothing changes.
        {FocusKind::DataGrid, true, true, false, 3, std::nullopt},
        {FocusKind::DataEdit, false, false, false, 0, std::nullopt},
        {FocusKind::RadioButton, false, false, false, 998, std::nullopt},
    };
    for (const Case& c : cases) {
        const shell::EnterContext context{c.focus, c.tableInput, c.tableFormChecked, c.inserting,
                                          c.errorColumn};
        EXPECT_EQ(shell::translateEnter(context), c.key)
            << static_cast<int>(c.focus) << c.tableInput << c.tableFormChecked << c.inserting << " "
            << c.errorColumn;
    }
}

}  // namespace
