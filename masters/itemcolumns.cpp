/*
 * Supplies the column layouts of two grids, items and categories, as vectors of ui::GridColumn
 * returned by value. Each load function tries a layout file through core::ReadColumnFile and falls
 * back to the built-in list when that gave no columns. Columns from a file then pass through the
 * matching Apply function, which sets the input mode by field name, while the built-in columns
 * keep the modes written in their own list. No state is held between calls.
 */
#include "masters/itemcolumns.h"

#include <optional>
#include <string>
#include <utility>

#include "core/ui/columnfile.h"
#include "masters/itemmaster.h"

namespace masters {

namespace {

ui::GridColumn gridColumn(const char* field, const char* title, int width, ui::ImeMode ime) {
    ui::GridColumn c;
    c.FieldName = field;
    c.Title = title;
    c.Width = width;
    c.Ime = ime;
    return c;
}

}  // namespace

std::vector<ui::GridColumn> DefaultItemColumns() {
    using ui::ImeMode;
    std::vector<ui::GridColumn> c{
        gridColumn("fCD", "コード", 50, ImeMode::Close),
        gridColumn("fHinban", "品  番", 100, ImeMode::Close),
        gridColumn("fMei", "品  名", 200, ImeMode::Hira),
        gridColumn("fTani", "単位", 40, ImeMode::Close),
        gridColumn("fTanka", "単 価", 50, ImeMode::Close),
        gridColumn("fGenka", "原 価", 50, ImeMode::Close),
        gridColumn("fKake1", "歩掛１", 50, ImeMode::Close),
        gridColumn("fKake2", "歩掛２", 50, ImeMode::Close),
        gridColumn("fKake3", "歩掛３", 50, ImeMode::Close),
        gridColumn("fKake4", "歩掛４", 50, ImeMode::Close),
        gridColumn("fKake5", "歩掛５", 50, ImeMode::Close),
        gridColumn("fHinsyu", "品種", 40, ImeMode::Close),
        gridColumn("fSetFlg", "ｾｯﾄ", 50, ImeMode::Close),
        gridColumn("fTiiki", "地域名", 80, ImeMode::DontCare),
        gridColumn("fRi1", "率１", 40, ImeMode::DontCare),
        gridColumn("fRi2", "率２", 40, ImeMode::DontCare),
        gridColumn("fHokyu", "補給率", 50, ImeMode::DontCare),
        gridColumn("fURL", "URL", 120, ImeMode::DontCare),
        gridColumn("fImage", "画像", 40, ImeMode::DontCare),
        gridColumn("fExpCD1", "外部ｺｰﾄﾞ1", 100, ImeMode::DontCare),
        gridColumn("fExpCD2", "外部ｺｰﾄﾞ2", 100, ImeMode::DontCare),
        gridColumn("fTeika", "定価", 50, ImeMode::DontCare),
    };
    for (ui::GridColumn& column : c) {
        // gridColumn takes no alignment, so it is set here afterwards. An exact comparison is
        // enough because the names come from the list above; names from a layout file are compared
        // with SameField, which ignores case.
        if (column.FieldName == "fImage") {
            column.Alignment = Qt::AlignCenter;
        }
    }
    return c;
}

std::vector<ui::GridColumn> DefaultCategoryColumns() {
    using ui::ImeMode;
    std::vector<ui::GridColumn> c{
        gridColumn("fCD", "コード", 50, ImeMode::Close),
        gridColumn("fMei", "名　称", 160, ImeMode::Hira),
        gridColumn("fRi1", "率１", 40, ImeMode::Close),
        gridColumn("fRi2", "率２", 40, ImeMode::Close),
        gridColumn("fFTanCD", "式Ｎｏ", 50, ImeMode::Close),
        gridColumn("fFTanMei", "複合単価計算式", 120, ImeMode::DontCare),
        gridColumn("fKakeMei1", "歩掛名称１", 80, ImeMode::Hira),
        gridColumn("fKakeMei2", "歩掛名称２", 80, ImeMode::Hira),
        gridColumn("fKakeMei3", "歩掛名称３", 80, ImeMode::Hira),
        gridColumn("fKakeMei4", "歩掛名称４", 80, ImeMode::Hira),
        gridColumn("fKakeMei5", "歩掛名称５", 80, ImeMode::Hira),
        gridColumn("fHokyu", "補給率", 50, ImeMode::Close),
    };
    // Index 5 is fFTanMei, counted from 0. The line goes by position, so inserting or moving a
    // column before it would lock the wrong one.
    c[5].ReadOnly = true;
    return c;
}

void ApplyItemColumnModes(std::vector<ui::GridColumn>& columns) {
    for (ui::GridColumn& c : columns) {
        // The mode from the file is overwritten for every column: fMei gets Hira and the rest
        // Close, even fTiiki, whose built-in mode is DontCare.
        c.Ime = SameField(c.FieldName, "fMei") ? ui::ImeMode::Hira : ui::ImeMode::Close;
        if (SameField(c.FieldName, "fImage")) {
            c.Alignment = Qt::AlignCenter;
        }
    }
}

void ApplyCategoryColumnModes(std::vector<ui::GridColumn>& columns) {
    for (ui::GridColumn& c : columns) {
        // The prefix test lets fKakeMei1 to fKakeMei5 match without being listed. Unlike SameField
        // it is case-sensitive, hence the two spellings.
        const bool text = SameField(c.FieldName, "fMei") || c.FieldName.rfind("fKakeMei", 0) == 0 ||
                          c.FieldName.rfind("fkakemei", 0) == 0;
        const bool lookup = SameField(c.FieldName, "fFTanMei");
        c.Ime = text ? ui::ImeMode::Hira : lookup ? ui::ImeMode::DontCare : ui::ImeMode::Close;
        // Assigned for every column, so a layout file can neither unlock fFTanMei nor lock another
        // field.
        c.ReadOnly = lookup;
    }
}

std::vector<ui::GridColumn> LoadItemColumns(const std::filesystem::path& itemFolder,
                                            const std::filesystem::path& workFolder) {
    std::optional<std::vector<ui::GridColumn>> columns;
    // An empty folder is skipped, because joined with the file name it would give a relative path,
    // looked up in the current directory.
    if (!itemFolder.empty()) {
        columns = core::ReadColumnFile(itemFolder / std::string(kItemColumnsFile), true);
    }
    if (!columns && !workFolder.empty()) {
        columns = core::ReadColumnFile(workFolder / std::string(kItemColumnsFile), true);
    }
    if (!columns) {
        return DefaultItemColumns();
    }
    ApplyItemColumnModes(*columns);
    // The move takes the vector out of the optional; returning *columns alone would copy it.
    return std::move(*columns);
}

std::vector<ui::GridColumn> LoadCategoryColumns(const std::filesystem::path& workFolder) {
    std::optional<std::vector<ui::GridColumn>> columns;
    if (!workFolder.empty()) {
        columns = core::ReadColumnFile(workFolder / std::string(kCategoryColumnsFile), true);
    }
    if (!columns) {
        return DefaultCategoryColumns();
    }
    ApplyCategoryColumnModes(*columns);
    return std::move(*columns);
}

}  // namespace masters
