#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/print/canvas.h"
#include "printables/ruledgrid.h"
#include "printables/tzeprintablesize.h"

namespace printables {

// The column list of the detail and take-off grids, and the accessors both offer. Accessors take
// the column index as an unsigned 16-bit number, so -1 is past the end: getters give 0, false, ""
// or no font there and setters do nothing.
template <typename Column>
class ColumnGrid : public RuledGrid {
public:
    using WidthType = decltype(Column::Width);

    WidthType GetColWidth(int index) const {
        const Column* c = column(index);
        return c != nullptr ? c->Width : WidthType{0};
    }
    std::string GetColText(int index) const {
        const Column* c = column(index);
        return c != nullptr ? c->Text : std::string();
    }
    void SetColText(int index, const std::string& value) {
        if (Column* c = column(index)) {
            c->Text = value;
            Invalidate();
        }
    }
    std::int16_t GetColItemNo(int index) const { return get(index, &Column::ItemNo); }
    void SetColItemNo(int index, std::int16_t value) { set(index, &Column::ItemNo, value, false); }
    std::uint8_t GetColAlign(int index) const { return get(index, &Column::Align); }
    void SetColAlign(int index, std::uint8_t value) { set(index, &Column::Align, value, true); }
    std::uint8_t GetColLayout(int index) const { return get(index, &Column::Layout); }
    void SetColLayout(int index, std::uint8_t value) { set(index, &Column::Layout, value, true); }
    bool GetColKanma(int index) const { return get(index, &Column::Kanma); }
    void SetColKanma(int index, bool value) { set(index, &Column::Kanma, value, false); }
    bool GetColYen(int index) const { return get(index, &Column::Yen); }
    void SetColYen(int index, bool value) { set(index, &Column::Yen, value, false); }
    std::int16_t GetColSpace(int index) const { return get(index, &Column::Space); }
    void SetColSpace(int index, std::int16_t value) { set(index, &Column::Space, value, false); }
    std::int16_t GetColHsyCD(int index) const { return get(index, &Column::HsyCD); }
    void SetColHsyCD(int index, std::int16_t value) { set(index, &Column::HsyCD, value, false); }
    // The column's own font, for the caller to change in place and then call StyleChanged; null
    // past the end.
    print::Font* GetColFont(int index) {
        Column* c = column(index);
        return c != nullptr ? &c->Font : nullptr;
    }
    const print::Font* GetColFont(int index) const {
        const Column* c = column(index);
        return c != nullptr ? &c->Font : nullptr;
    }

    // Everything but the width and HsyCD back to a new column's values; the font a copy of the
    // grid's in black.
    void ResetColumn(int index) {
        Column* c = column(index);
        if (c == nullptr) {
            return;
        }
        const Column fresh;
        c->Text = fresh.Text;
        c->ItemNo = fresh.ItemNo;
        c->Align = fresh.Align;
        c->Layout = fresh.Layout;
        c->Font = Font;
        c->Font.color = print::kBlack;
        c->Kanma = fresh.Kanma;
        c->Yen = fresh.Yen;
        if constexpr (requires { c->Wrap; }) {
            c->Wrap = fresh.Wrap;
        }
        c->Space = fresh.Space;
    }

    // The grid's own font, which new columns copy.
    print::Font Font;
    // Component name of the linked grid (header grid of a detail grid, or the reverse); "" = none.
    std::string LinkObject;
    // Link number of a linked pair; 0 = not linked.
    std::uint16_t LinkNo = 0;

protected:
    ColumnGrid(int colCount, int rowCount) {
        colCount_ = colCount;
        rowCount_ = rowCount;
        columns_.resize(static_cast<std::size_t>(colCount));
        for (Column& c : columns_) {
            c.Font = Font;
        }
    }

    Column* column(int index) {
        const auto i = static_cast<std::uint16_t>(index);
        return i < columns_.size() ? &columns_[i] : nullptr;
    }
    const Column* column(int index) const {
        const auto i = static_cast<std::uint16_t>(index);
        return i < columns_.size() ? &columns_[i] : nullptr;
    }

    // Sum of the widths of the columns before `index`, in millimetres.
    WidthType widthBefore(std::size_t index) const {
        WidthType sum = 0;
        for (std::size_t i = 0; i < index && i < columns_.size(); ++i) {
            sum += columns_[i].Width;
        }
        return sum;
    }
    static int mmToPixel(WidthType millimetres) {
        return MMToPixel(kScreenPixelsPerInch, static_cast<float>(millimetres));
    }
    // Control width := the sum of all column widths.
    void fitWidth() { SetBounds(Left(), Top(), mmToPixel(widthBefore(columns_.size())), Height()); }

    std::vector<int> BorderPixels() const override {
        std::vector<int> borders;
        WidthType x = 0;
        for (int i = 0; i + 1 < colCount_; ++i) {
            x += columns_[static_cast<std::size_t>(i)].Width;
            borders.push_back(mmToPixel(x));
        }
        return borders;
    }
    std::pair<int, int> DragLimits(int index, const std::vector<int>& borders) const override {
        const auto i = static_cast<std::size_t>(index);
        return LimitsFromWidths(index, borders, mmToPixel(columns_[i].Width),
                                mmToPixel(columns_[i + 1].Width));
    }

    // ColCount := `count` (at least 1). Dropped columns go with their fonts and the control keeps
    // its width; new columns take the width `widthOf(i)` and a fresh font, and the control widens
    // to them.
    template <typename WidthOf>
    void resizeColumns(int count, WidthOf widthOf) {
        count = std::max(count, 1);
        const auto n = static_cast<std::size_t>(count);
        if (n < columns_.size()) {
            columns_.resize(n);
        } else if (n > columns_.size()) {
            const std::size_t old = columns_.size();
            columns_.resize(n);
            for (std::size_t i = old; i < n; ++i) {
                columns_[i].Width = widthOf(i);
                ResetColumn(static_cast<int>(i));
            }
            fitWidth();
        }
        colCount_ = count;
    }

    std::vector<Column> columns_;

    template <typename T>
    T get(int index, T Column::*field) const {
        const Column* c = column(index);
        return c != nullptr ? c->*field : T{};
    }
    template <typename T>
    void set(int index, T Column::*field, T value, bool repaint) {
        if (Column* c = column(index)) {
            c->*field = value;
            if (repaint) {
                Invalidate();
            }
        }
    }
};

}  // namespace printables
