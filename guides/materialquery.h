#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {
class Table;
}

// The items of one category as the material guide's category view lists them, apart from the grid
// that shows them.
namespace guides {

struct ItemRow {
    int fHinsyu = 0;
    int fCD = 0;
    std::string fHinban;
    std::string fMei;
    std::string fTani;
    double fTanka = 0;
    double fGenka = 0;
    std::array<double, 5> fKake{};
};

// Whether the item belongs to category N: its own category is N, or it has none (0) and its class
// (code div 1000) is one of the classes of category N.
bool InCategory(const ItemRow& item, int category, const std::vector<int>& classes);

// Orders the rows by one field (fCD, fHinsyu, fHinban, fMei, fTani, fTanka, fGenka, fKake1 ..
// fKake5); texts in CP932 byte order, ties by code. Returns false for another field name (the rows
// are left as they are).
bool SortItems(std::vector<ItemRow>& rows, std::string_view field);

// The text a list shows for a field of an item (numbers as the run-time library writes them); ""
// for a field an item row does not hold. Field names match without regard to ASCII case.
std::string ItemFieldText(const ItemRow& row, std::string_view field);
// Whether the field holds a number (shown right-aligned).
bool IsItemNumberField(std::string_view field);

// The query of the category view: the items of one category with their five labour factors, in
// code order until the user orders them by a column. Its rows are read once when it opens.
class MaterialQuery {
public:
    // `items`: a table object on the item table that the query walks (it may be closed). It should
    // be the query's own: the walk moves it with its controls disabled, its row events attached.
    explicit MaterialQuery(db::Table& items);
    virtual ~MaterialQuery() = default;
    MaterialQuery(const MaterialQuery&) = delete;
    MaterialQuery& operator=(const MaterialQuery&) = delete;

    // Reads the items of `category` (see InCategory); the first row becomes current. When the item
    // table cannot be read the error passes on and the query keeps its rows, unannounced.
    void Open(int category, std::vector<int> classes);
    void Close();
    // Reads the rows again with the same category and order, keeping the current item when it is
    // still there.
    void Refresh();
    bool Active() const { return active_; }
    int Category() const { return category_; }

    // Orders the rows by the field and keeps it for Refresh(); false for an unknown field.
    bool OrderBy(std::string_view field);
    const std::string& Order() const { return order_; }

    int RecordCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<ItemRow>& Rows() const { return rows_; }
    // -1 when the query holds no rows.
    int Current() const { return current_; }
    void setCurrent(int row);
    // The current item's code; nullopt when there is none.
    std::optional<int> CurrentCode() const;
    // Goes to the item; false (position kept) when the query does not hold it.
    bool Locate(int code);

    // Bound views hear before and after the rows are replaced or reordered, and of a new current
    // row (-1: none).
    std::function<void()> onRowsChanging;
    std::function<void()> onRowsChanged;
    std::function<void(int row)> onCurrentChanged;

private:
    std::vector<ItemRow> read(int category, const std::vector<int>& classes) const;
    void rowsChanging();
    void rowsChanged();
    void currentChanged();

    db::Table& items_;
    std::vector<ItemRow> rows_;
    std::vector<int> classes_;
    std::string order_;
    int category_ = 0;
    int current_ = -1;
    bool active_ = false;
};

}  // namespace guides
