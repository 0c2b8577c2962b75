/*
 * Builds and shows the messages for work that another workstation or the server got in the way of.
 * InstallRowConflictHandlers ties each exception type to its report; the message functions compose
 * the text, and the Report functions show it and act on the answer. For a conflict, the live table
 * whose row was refused is found, the row is named, and on Yes the edit is cancelled and the row
 * reloaded. Typed values have to be read before cancel(), while stored ones are read through a
 * second table object that leaves the edit alone.
 */
#include "masters/rowconflict.h"

#include <QAbstractItemView>
#include <QApplication>
#include <array>
#include <optional>
#include <utility>

#include "core/schema.h"
#include "core/serverwords.h"
#include "platform/db/database.h"
#include "platform/db/errors.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/text/ascii.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/tablemodel.h"

namespace masters {

namespace {

// MasterCaption searches this from the top without regard to case. The count is part of the type:
// a new entry needs it raised, or the code does not compile.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kCaptions{{
    {core::tablefile::M8TIS, "提出先"},
    {core::tablefile::M8GRP, "グループ"},
    {core::tablefile::M6TNT, "担当者"},
    {core::tablefile::M6BCO, "備考"},
    {core::tablefile::M8MBC, "備考"},
    {core::tablefile::M6TANI, "単位"},
    {core::tablefile::M6KOM, "工事項目"},
    {core::tablefile::M6FUK, "複合単価"},
    {core::tablefile::M7HINCD, "品種"},
    {core::tablefile::M6KIS, "計算式"},
    {core::tablefile::M6JYOMEI, "条件名"},
    {core::tablefile::M8PRH, "明細印刷ﾍｯﾀﾞ"},
    {core::tablefile::M6HAT, "発注先"},
    {core::tablefile::M8SYA, "自社名"},
    {core::tablefile::M8HINMEI, "品名"},
    {core::tablefile::M7HIMST, "品名分類"},
    {core::tablefile::M6HINSET, "ｾｯﾄ品"},
    {core::tablefile::M6hink, "品名ﾏｽﾀ管理"},
}};

// The first text field after the key: the name the master gives the row.
std::string rowNameOf(db::Table& table) {
    // A table that is not active has no current row to take a name from.
    if (!table.active()) {
        return {};
    }
    const db::TableDef& def = table.definition();
    // The key fields stand first in the definition, so with two of them the search starts at index
    // 2. Memo fields are passed over even where their category is text.
    for (std::size_t i = static_cast<std::size_t>(def.keyFieldCount); i < def.fields.size(); ++i) {
        if (db::categoryOf(def.fields[i].type) == db::FieldCategory::Text &&
            def.fields[i].type != db::FieldType::Memo) {
            return table.field(def.fields[i].name).asString();
        }
    }
    return {};
}

// The row's name as stored now, read on a table object of its own; empty when the row is gone or
// cannot be read (the message then names it without).
std::string storedNameOf(const db::RowConflict& conflict, db::Table& typed) {
    // A failure while looking up the name must not replace the conflict being reported, so it ends
    // in an empty name.
    try {
        const db::TableDef& def = typed.definition();
        // The second object has a position of its own, so searching with it leaves the typed row
        // in `typed` untouched.
        db::Table stored(typed.session(), typed.databaseName(), typed.tableName());
        stored.open();
        std::string fields;
        std::vector<db::Value> key;
        // The values come from the typed row as db::Value, not from the texts in conflict.key(),
        // whose size just limits the count.
        for (int i = 0; i < def.keyFieldCount && i < static_cast<int>(conflict.key().size()); ++i) {
            fields += (fields.empty() ? "" : ";") + def.fields[static_cast<std::size_t>(i)].name;
            key.push_back(typed.field(def.fields[static_cast<std::size_t>(i)].name).value());
        }
        if (key.empty() || !stored.locate(fields, key)) {
            return {};
        }
        return rowNameOf(stored);
    } catch (const std::exception&) {
        return {};
    }
}

// The key fields of `table` as locate() takes them ("fCD" or "fA;fB") and the typed row's values.
std::pair<std::string, std::vector<db::Value>> typedKey(db::Table& table) {
    // Names and values are in the same order, as locate() needs them. A table without key fields
    // gives two empty results.
    const db::TableDef& def = table.definition();
    std::string fields;
    std::vector<db::Value> key;
    for (int i = 0; i < def.keyFieldCount && i < static_cast<int>(def.fields.size()); ++i) {
        const std::string& name = def.fields[static_cast<std::size_t>(i)].name;
        fields += (fields.empty() ? "" : ";") + name;
        key.push_back(table.field(name).value());
    }
    return {fields, key};
}

// Whether a list on the screen that shows `table`'s rows holds row `mark`; true when no list
// shows them (nothing was seen to be free).
bool shownInAList(const db::Table& table, const db::Bookmark& mark) {
    // There are three cases: a list holds the row, which gives true; lists show the table but none
    // holds the row, which gives false; no list shows the table, which gives true. The false
    // result is what lets ReportKeyViolation speak of another workstation.
    bool listed = false;
    for (QWidget* widget : QApplication::allWidgets()) {
        const auto* view = qobject_cast<QAbstractItemView*>(widget);
        const auto* model = view != nullptr ? qobject_cast<ui::TableModel*>(view->model()) : nullptr;
        // Compares the table object and not its name, so a list on another object of the same
        // table does not count.
        if (model != nullptr && model->table() == &table) {
            listed = true;
            if (model->rowOf(mark) >= 0) {
                return true;
            }
        }
    }
    return !listed;
}

}  // namespace

std::string MasterCaption(std::string_view table) {
    for (const auto& [name, caption] : kCaptions) {
        if (text::equalsNoCase(name, table)) {
            return std::string(caption);
        }
    }
    // A table without a caption goes by its own name, so the message still says which one is
    // meant.
    return std::string(table);
}

// Key parts are joined by hyphens, so "12" and "3" give "12-3". The name comes from the table's
// current row, which during an edit is the typed one; RowConflictMessage therefore passes null and
// adds the stored name itself.
std::string ConflictRowName(const db::RowConflict& conflict, db::Table* table) {
    std::string code;
    for (const std::string& part : conflict.key()) {
        code += (code.empty() ? "" : "-") + part;
    }
    std::string text = MasterCaption(conflict.table()) + " ｺｰﾄﾞ " + code;
    if (table != nullptr) {
        if (const std::string name = rowNameOf(*table); !name.empty()) {
            text += " 「" + name + "」";
        }
    }
    return text;
}

// `table` may be null, as when RefusedTable finds none; the row is then named by its code alone.
std::string RowConflictMessage(const db::RowConflict& conflict, db::Table* table) {
    // The row is named as the server holds it now (a deleted one by its code); what was typed is
    // said apart, as it was not stored.
    const std::string typed = table != nullptr ? rowNameOf(*table) : std::string();
    const std::string stored =
        table != nullptr && !conflict.deleted() ? storedNameOf(conflict, *table) : std::string();
    std::string row = ConflictRowName(conflict, nullptr);
    if (!stored.empty()) {
        row += " 「" + stored + "」";
    }
    // The typed name is quoted just when it differs from the stored one. With "A" stored and "B"
    // typed, the row is called 「A」 and this sentence names 「B」; when both are "A", the short
    // sentence does.
    const std::string notStored = typed.empty() || typed == stored
                                      ? "入力した内容は登録されていません。"
                                      : "入力した内容 「" + typed + "」 は登録されていません。";
    if (conflict.deleted()) {
        return "\r\n" + row + " は、他のﾜｰｸｽﾃｰｼｮﾝで削除されています。\r\n" + notStored +
               "\r\n最新の内容を表示しますか？";
    }
    return "\r\n" + row + " は、他のﾜｰｸｽﾃｰｼｮﾝで変更されています。\r\n" + notStored +
           "\r\n変更された内容を読み込みますか？";
}

// The text says that the list has been reread and asks nothing, so RowDeletedElsewhere should be
// thrown after the rereading.
std::string RowDeletedMessage(const ui::RowDeletedElsewhere& gone) {
    std::string code;
    for (const std::string& part : gone.key()) {
        code += (code.empty() ? "" : "-") + part;
    }
    std::string row = MasterCaption(gone.table()) + " ｺｰﾄﾞ " + code;
    if (!gone.name().empty()) {
        row += " 「" + gone.name() + "」";
    }
    return "\r\n" + row + " は、他のﾜｰｸｽﾃｰｼｮﾝで削除されています。\r\n一覧を読み直しました。";
}

// Takes both the code and the name from the typed row, so it has to be called while the insert is
// still pending.
std::string CodePostedElsewhereMessage(db::Table& typed, const std::string& storedName) {
    std::string code;
    const db::TableDef& def = typed.definition();
    for (int i = 0; i < def.keyFieldCount && i < static_cast<int>(def.fields.size()); ++i) {
        code +=
            (code.empty() ? "" : "-") + typed.field(def.fields[static_cast<std::size_t>(i)].name).asString();
    }
    std::string row = MasterCaption(typed.tableName()) + " ｺｰﾄﾞ " + code;
    if (!storedName.empty()) {
        row += " 「" + storedName + "」";
    }
    const std::string name = rowNameOf(typed);
    const std::string notStored = name.empty() ? "入力した内容は登録されていません。"
                                               : "入力した内容 「" + name + "」 は登録されていません。";
    return "\r\n" + row + " は、他のﾜｰｸｽﾃｰｼｮﾝで登録されています。\r\n" + notStored +
           "\r\n一覧を読み直しますか？";
}

// The text promises that the input is still on the screen, so a handler that shows it must not
// cancel the edit.
std::string ConnectionLostMessage(const db::ConnectionLost& lost) {
    return "\r\nｻｰﾊﾞｰとの接続が切れました。\r\n" + lost.location() + "\r\n" +
           core::ServerFailureReason(lost) +
           "\r\n入力中の内容は画面に残っています。ｻｰﾊﾞｰが使えるようになったら、もう一度登録してください。";
}

std::string ServerBusyMessage(const db::ServerBusy& busy) {
    return "\r\n他のﾜｰｸｽﾃｰｼｮﾝが使用中のため、時間内に処理できませんでした。\r\n" + busy.location() +
           "\r\n登録は行われていません。入力中の内容は画面に残っています。しばらくしてから、もう一度行ってく"
           "ださい。";
}

// The source pointer is compared and not dereferenced, so a table destroyed in the meantime is
// simply not found. The result is null then, and also when the table is no longer active.
db::Table* RefusedTable(const db::RowConflict& conflict, const std::vector<db::Session*>& sessions) {
    for (db::Session* session : sessions) {
        if (session == nullptr) {
            continue;
        }
        // The object itself, found among the live ones: another object on the same table (a
        // window may hold two) is not the one whose row was refused.
        for (db::Table* table : session->tables()) {
            if (table == conflict.source() && table->active()) {
                return table;
            }
        }
    }
    return nullptr;
}

// The key is copied first, because cancel() gives up the typed row. After refresh() the table is
// moved back to the same key. A deleted row is not searched for, and the position stays where
// refresh() left it.
void ReloadRow(const db::RowConflict& conflict, db::Table& table) {
    const db::TableDef& def = table.definition();
    std::vector<db::Value> key;
    for (int i = 0; i < def.keyFieldCount && i < static_cast<int>(def.fields.size()); ++i) {
        key.push_back(table.field(def.fields[static_cast<std::size_t>(i)].name).value());
    }
    table.cancel();
    table.refresh();
    if (!conflict.deleted() && !key.empty()) {
        std::string fields;
        for (int i = 0; i < def.keyFieldCount; ++i) {
            fields += (fields.empty() ? "" : ";") + def.fields[static_cast<std::size_t>(i)].name;
        }
        table.locate(fields, key);
    }
}

void ReportRowConflict(const db::RowConflict& conflict, const std::vector<db::Session*>& sessions) {
    db::Table* table = RefusedTable(conflict, sessions);
    // The question is asked even when no table was found; Yes then has nothing to reload.
    if (ui::messageBox(RowConflictMessage(conflict, table), ui::MessageKind::Warning, ui::Buttons::YesNo) ==
            ui::Answer::Yes &&
        table != nullptr) {
        ReloadRow(conflict, *table);
    }
}

void ReportConnectionLost(const db::ConnectionLost& lost) {
    ui::messageBox(ConnectionLostMessage(lost), ui::MessageKind::Error);
}

// Separates two kinds of duplicate code. If a list on the screen shows the row that holds the
// code, or this cannot be found out, the plain error appears. If the lists of this table lack that
// row, another workstation is taken to have registered it, and a reload is offered.
void ReportKeyViolation(const db::KeyViolation& violation, const std::vector<db::Session*>& sessions) {
    db::Table* table = nullptr;
    for (db::Session* session : sessions) {
        for (db::Table* t : session != nullptr ? session->tables() : std::vector<db::Table*>{}) {
            if (t == violation.source() && t->active()) {
                table = t;
            }
        }
    }
    // The row that holds the code now, read on a table object of its own.
    std::optional<std::pair<db::Bookmark, std::string>> stored;
    // Just an insert into a server table is looked into. In other cases `stored` stays empty and
    // the plain error follows.
    if (table != nullptr && table->state() == db::TableState::Insert && table->database().isServer()) {
        try {
            const auto [fields, key] = typedKey(*table);
            db::Table other(table->session(), table->databaseName(), table->tableName());
            other.open();
            if (!key.empty() && other.locate(fields, key)) {
                stored.emplace(other.bookmark(), rowNameOf(other));
            }
        } catch (const std::exception&) {
            // A failed lookup is not reported by itself; the plain error is shown instead.
            stored.reset();
        }
    }
    // The order of the tests matters: `stored` is filled just when `table` is not null, so the
    // table may be dereferenced after the first test.
    if (!stored || shownInAList(*table, stored->first)) {
        ui::messageBox(ui::Message{
            "\r\n" + std::string(violation.what()), {}, ui::MessageKind::Error, ui::Buttons::Ok, true});
        return;
    }
    if (ui::messageBox(CodePostedElsewhereMessage(*table, stored->second), ui::MessageKind::Warning,
                       ui::Buttons::YesNo) == ui::Answer::Yes &&
        table->active()) {
        // The key is read before cancel() gives up the typed row; afterwards it leads to the row
        // that the other workstation registered.
        const auto [fields, key] = typedKey(*table);
        table->cancel();
        table->refresh();
        table->locate(fields, key);
    }
}

// `sessions` is called when an exception arrives, not at installation, so it can return the
// sessions open at that moment. An empty function counts as no sessions: no table is found, a
// conflict is named by its code and a key violation gets the plain error.
void InstallRowConflictHandlers(ui::Application& app, std::function<std::vector<db::Session*>()> sessions) {
    app.setExceptionHandler<db::RowConflict>([sessions](const db::RowConflict& conflict) {
        ReportRowConflict(conflict, sessions ? sessions() : std::vector<db::Session*>{});
    });
    app.setExceptionHandler<ui::RowDeletedElsewhere>([](const ui::RowDeletedElsewhere& gone) {
        ui::messageBox(RowDeletedMessage(gone), ui::MessageKind::Warning);
    });
    app.setExceptionHandler<db::KeyViolation>([sessions](const db::KeyViolation& violation) {
        ReportKeyViolation(violation, sessions ? sessions() : std::vector<db::Session*>{});
    });
    app.setExceptionHandler<db::ConnectionLost>(
        [](const db::ConnectionLost& lost) { ReportConnectionLost(lost); });
    app.setExceptionHandler<db::ServerBusy>([](const db::ServerBusy& busy) {
        ui::messageBox(ServerBusyMessage(busy), ui::MessageKind::Warning);
    });
}

}  // namespace masters
