// The item master window's item-master folders: switching the master in use, the folder list,
// creating, emptying, copying and backing up an item master.

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/location.h"
#include "core/schema.h"
#include "core/serverwords.h"
#include "core/settingsfile.h"
#include "core/settingsrecord.h"
#include "core/tfrmdbm.h"
#include "core/ui/folderdialog.h"
#include "core/ui/serveraddressdialog.h"
#include "core/ui/tfrmfld.h"
#include "core/ui/tzegrid.h"
#include "masters/codemaster.h"
#include "masters/itemfolders.h"
#include "masters/tfrmfld2.h"
#include "masters/tfrmhin.h"
#include "masters/tfrmset1.h"
#include "platform/db/errors.h"
#include "platform/db/location.h"
#include "platform/os/folders.h"
#include "platform/text/format.h"
#include "platform/ui/abort.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/progressbox.h"
#include "platform/ui/qtconvert.h"

namespace masters {

namespace {

// The location the current row of the location table keeps: its text is read here.
db::Location listedLocation(db::Table& list) {
    return db::Location::parse(list.field("fPath").asString());
}

// The backup's time when no Clock is set. localtime_r fills the caller's own struct, so no static
// buffer is shared with other calls.
std::tm localNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm when{};
    localtime_r(&now, &when);
    return when;
}

// The folder row's code of a choice entry: its first 4 characters, trimmed.
int codeOfChoice(const QString& entry) {
    // An entry that begins with "12  " gives 12. The code must fit in those four characters, and
    // text that is no number, such as that of an empty choice box, gives 0.
    return text::parseInt(text::trimBlanks(entry.left(4).toStdString())).value_or(0);
}

}  // namespace

// The page must already carry a QVBoxLayout, because the cast gives null for any other layout and
// the row of buttons is added through it at the end.
void TFrmHin::buildFolderPage(QWidget* page) {
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("現在使用中のﾏｽﾀ ："), page));
    LHik = new QLabel(page);
    top->addWidget(LHik, 1);
    Button3 = new QPushButton(QStringLiteral("ﾊﾟｽ参照..."), page);
    // The item masters of an office that several workstations share live on a database server.
    BtnSrvPath = new QPushButton(QStringLiteral("ｻｰﾊﾞｰ..."), page);
    BtnSrvPath->setObjectName(QStringLiteral("BtnSrvPath"));
    BtnSrvPath->setToolTip(QStringLiteral("品名ﾏｽﾀをﾃﾞｰﾀﾍﾞｰｽｻｰﾊﾞｰに置くときは、そのｱﾄﾞﾚｽを指定します"));
    Button5 = new QPushButton(QStringLiteral("品名ﾏｽﾀ ｺﾋﾟｰ"), page);
    BtnCre = new QPushButton(QStringLiteral("新規作成"), page);
    BtnCreSrv = new QPushButton(QStringLiteral("新規作成 (ｻｰﾊﾞｰ)..."), page);
    BtnCreSrv->setObjectName(QStringLiteral("BtnCreSrv"));
    for (QPushButton* b : {Button3, BtnSrvPath, Button5, BtnCre, BtnCreSrv}) {
        // Qt makes the push buttons of a dialog auto-default, and Enter in a field would then
        // press one of them.
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    layout->addLayout(top);
}

// Answers with an empty location when the settings hold no code, when the list has no row of that
// code, or when the row's path is null. Callers test for this with empty() or pass it on to
// SameFolder.
db::Location TFrmHin::CurrentMasterFolder() {
    const std::optional<int> current = core::SettingsRecord(dbm_.TblDrv).fHikCD();
    if (!current) {
        return {};
    }
    // A table object of its own over the same list: looking up the master in use must not move the
    // cursor of hik_, which may stand on a row the user is editing.
    db::Table list(dbm_.Session0, std::string(core::kAliasIni), std::string(core::tablefile::M6hink));
    list.open();
    // locate runs first, since fPath is only meaningful once the cursor stands on the row found.
    if (!list.locate("fCD", *current) || list.field("fPath").isNull()) {
        return {};
    }
    return listedLocation(list);
}

// Shows code and name, for example "3 " followed by the name of row 3. A code without a row in the
// list is shown like no code at all, as not selected.
void TFrmHin::ShowCurrentMaster() {
    const std::optional<int> current = core::SettingsRecord(dbm_.TblDrv).fHikCD();
    std::string text = "未選択";
    if (current) {
        db::Table list(dbm_.Session0, std::string(core::kAliasIni), std::string(core::tablefile::M6hink));
        list.open();
        if (list.locate("fCD", *current)) {
            text = std::to_string(*current) + " " + list.field("fMei").asString();
        }
    }
    LHik->setText(ui::qs(text));
}

// Opens the window's own three tables through whatever place the alias names at that moment, so
// the alias has to be settled before the call. An error from one of them ends the loop and leaves
// the later ones as they were.
void TFrmHin::reopenItemTables() {
    for (db::Table* t : {&hin_, &hin2_, &hme_}) {
        t->open();
    }
}

// Moves the alias to a place and proves it by opening the item tables there. True means all three
// are open on the new place. On a database error the tables end up closed, the alias goes back to
// its earlier place if it had one, and the user has already been told, so callers need no message
// of their own.
bool TFrmHin::PointItemMasterAlias(std::string_view alias, const db::Location& place) {
    // Every table object of the session goes, not only the data module's: none may keep reading
    // the folder left behind.
    dbm_.CloseSessionTables(2);
    dbm_.Session2.closeAllTables();
    // Read before the alias moves, because afterwards the earlier place can no longer be asked
    // for. It stays empty when the alias did not exist yet.
    const db::Location previous =
        dbm_.Session2.isAlias(alias) ? dbm_.Session2.location(alias) : db::Location();
    dbm_.Session2.point(alias, place);
    try {
        // The opening is the real test of the place: a table that is missing or a server that
        // refuses shows itself here.
        reopenItemTables();
        return true;
    } catch (const db::Error& e) {
        // hin_ may have opened before hin2_ or hme_ failed. All three are closed so that none is
        // left reading the place that is being given up.
        for (db::Table* t : {&hin_, &hin2_, &hme_}) {
            t->close();
        }
        if (!previous.empty()) {
            dbm_.Session2.point(alias, previous);
        }
        ui::messageBox("\r\n品名ﾏｽﾀが見つかりません。品名管理ﾌｧｲﾙを正しく設定してください。\r\n" +
                           place.shown() + "\r\n" + core::ServerFailureReason(e),
                       ui::MessageKind::Error);
        return false;
    }
}

// Makes the chosen master the one in use. The row is looked up by its code, both tables are
// checked, the alias is moved, and only then is the code written to the settings. The label, the
// class choice and the grid are renewed at the end whatever came of it.
void TFrmHin::Combo2Change() {
    {
        const ui::HourGlass hourGlass;
        for (db::Table* t : {&hin_, &hin2_, &hme_}) {
            t->close();
        }
        hik_.open();
        const int number = codeOfChoice(Combo2->currentText());
        if (hik_.locate("fCD", number) && !hik_.field("fPath").isNull()) {
            const db::Location folder = listedLocation(hik_);
            const std::string name = hik_.field("fMei").asString();
            // Keeps apart two reasons for a missing table: the text stays empty when the location
            // answered and has no such table, and holds the failure when it could not be asked.
            std::string unreachable;
            // Turns an exception into "not there", so the checks below read as plain conditions
            // and the reason is kept for the message.
            const auto has = [&](std::string_view table) {
                try {
                    return FolderHasTable(folder, table);
                } catch (const std::exception& e) {
                    unreachable = core::ServerFailureReason(e);
                    return false;
                }
            };
            if (!has(core::tablefile::M8HINMEI)) {
                ui::messageBox(unreachable.empty()
                                   ? "品名ﾏｽﾀが見つかりません。'" +
                                         TableInLocation(folder, core::tablefile::M8HINMEI) + "'"
                                   : ItemMasterUnreachable(folder, unreachable),
                               ui::MessageKind::Warning);
            } else if (!has(core::tablefile::M7HIMST)) {
                ui::messageBox("品名分類ﾌｧｲﾙが見つかりません。'" +
                                   TableInLocation(folder, core::tablefile::M7HIMST) + "'",
                               ui::MessageKind::Warning);
            } else {
                // The guide's tables are closed before the alias moves, since PointItemMasterAlias
                // closes the session's tables and opens the window's own on another place.
                if (GuideHooks.closeTables) {
                    GuideHooks.closeTables();
                }
                // The settings are written only after the new tables have opened, so fHikCD is not
                // set here to a master that failed to open.
                if (PointItemMasterAlias(core::kAliasHin, folder) && hin_.active()) {
                    db::Table& drv = dbm_.TblDrv;
                    drv.open();
                    // The settings are kept in the first row of the table, so the cursor is put
                    // there before the edit.
                    drv.first();
                    drv.edit();
                    drv.field("fHikCD").setInteger(number);
                    drv.post();
                    // set1_ may be null. When it exists it is set up again before its tables are
                    // refreshed, since they now belong to another master.
                    if (set1_) {
                        set1_->FormCreate();
                        set1_->RefreshTables();
                    }
                    if (GuideHooks.reopenTables) {
                        GuideHooks.reopenTables(name);
                    }
                }
                hik_.locate("fCD", number);
            }
        }
    }
    // Read back from the settings and not from the choice box: after a failed switch the label
    // still names the master recorded there.
    ShowCurrentMaster();
    FillClassCombo();
    Combo1Change();
    DBGrd5->Model()->Refresh();
}

// The index is set before the call because Combo2Change takes its code from the current text. An
// empty list leaves the master as it is.
void TFrmHin::switchToFirstMaster() {
    if (Combo2->count() == 0) {
        return;
    }
    Combo2->setCurrentIndex(0);
    Combo2Change();
}

// --- the folder list --------------------------------------------------------------------------------------

void TFrmHin::Button3Click() {
    if (!hik_.active() || hik_.isEmpty()) {
        return;
    }
    // The row's path goes in as the starting folder and comes back as the chosen one, so a
    // cancelled dialog must return before the row is touched.
    std::string folder = hik_.field("fPath").asString();
    if (!core::BrowseFolder(this, folder, {})) {
        return;
    }
    // The row is left in edit state and not posted here, so the new path can still be cancelled
    // together with the rest of the row.
    hik_.edit();
    hik_.field("fPath").setString(db::Location::folderAt(folder).kept());
}

void TFrmHin::BtnSrvPathClick() {
    if (!hik_.active() || hik_.isEmpty()) {
        return;
    }
    // A row that names a folder starts from the office's server with a schema of its own.
    const int code =
        hik_.field("fCD").isNull() ? NextMasterCode() : static_cast<int>(hik_.field("fCD").asInteger());
    db::Location address = core::StartingAddress(listedLocation(hik_), dbm_.AliasToFolder(core::kAliasTbl),
                                                 "hin" + std::to_string(code));
    if (!core::ChooseServerAddress(this, address, core::AddressUse::ItemMaster)) {
        return;
    }
    // As with a chosen folder, the address is put into the row but not posted.
    hik_.edit();
    hik_.field("fPath").setString(address.kept());
}

void TFrmHin::TblHikBeforeDelete() {
    // With two rows left the delete goes through, with one it is refused. The exception is what
    // stops it: returning normally would let the row go.
    if (hik_.recordCount() <= 1) {
        ui::messageBox("このﾚｺｰﾄﾞは削除できません。見積書を作成するには、少なくとも１件の品名ﾏｽﾀが必要です。",
                       ui::MessageKind::Warning);
        throw ui::Abort();
    }
}

// Follows a change to the row of the master in use. Posting a row with another code only renews
// the count, while posting this one may have changed its path, so the alias is pointed again and
// the class choice and item list are rebuilt.
void TFrmHin::TblHikAfterPost() {
    ShowRecordCount();
    const std::optional<int> current = core::SettingsRecord(dbm_.TblDrv).fHikCD();
    if (!current || hik_.isEmpty() || hik_.field("fCD").asInteger() != *current) {
        return;
    }
    PointItemMasterAlias(core::kAliasHin, listedLocation(hik_));
    if (set1_) {
        set1_->FormCreate();
    }
    FillClassCombo();
    Combo1Change();
}

// --- new, empty, copy ---------------------------------------------------------------------------------

void TFrmHin::BtnCreClick() {
    TFrmFld dialog(this);
    dialog.setWindowTitle(QStringLiteral("ﾌｫﾙﾀﾞ選択"));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    CreateMasterIn(db::Location::folderAt(dialog.DList1->Directory()));
}

void TFrmHin::BtnCreSrvClick() {
    // An empty address as the start, with a schema named after the next code: if the highest code
    // is 4, the suggestion is "hin5".
    db::Location made = core::StartingAddress({}, dbm_.AliasToFolder(core::kAliasTbl),
                                              "hin" + std::to_string(NextMasterCode()));
    if (!core::ChooseServerAddress(this, made, core::AddressUse::ItemMaster)) {
        return;
    }
    // CreateMasterIn has already shown its reason when it answers false. That includes the case
    // where the master in use was emptied, which must not be listed as a new one.
    if (!CreateMasterIn(made)) {
        return;
    }
    // Made as a role that may create tables: daily work uses the estimators' role, the one of the
    // masters' address when that names another.
    if (const auto daily = DailyRoleAddress(made, dbm_.AliasToFolder(core::kAliasTbl))) {
        // Both names are references into made and daily, which live to the end of this block. An
        // empty creator is worded as "this role" in the question.
        const std::string& creator = made.user();
        const std::string& estimators = daily->user();
        if (ui::messageBox("\r\n品名ﾏｽﾀを作成しました。\r\n" + made.shown() + "\r\n" +
                               (creator.empty() ? std::string("このﾛｰﾙ") : "ﾛｰﾙ " + creator) +
                               " は表を作成できるﾛｰﾙです。毎日の作業には担当者のﾛｰﾙを使います。"
                               "\r\n品名ﾏｽﾀ管理には、ﾏｽﾀの場所と同じﾛｰﾙ " +
                               estimators + " で登録しますか？",
                           ui::MessageKind::Confirmation, ui::Buttons::YesNo) == ui::Answer::Yes) {
            // Yes lists the master under the estimators' role, No under the role that created it.
            // Either way it is listed exactly once.
            ListNewMaster(*daily);
            return;
        }
        ListNewMaster(made);
        return;
    }
    // No other role is known here, so the master is listed with the creating role, and the note
    // asks the user to change it in the list.
    ListNewMaster(made,
                  "\r\n毎日の作業には、表を作成できない担当者のﾛｰﾙを使います。品名ﾏｽﾀ管理で、この場所の"
                  "ﾕｰｻﾞｰを担当者のﾛｰﾙに変えてください。");
}

// One more than the highest code, or 1 for an empty list. Gaps are not filled: codes 1, 2 and 5
// give 6.
int TFrmHin::NextMasterCode() {
    db::Table list(dbm_.Session0, std::string(core::kAliasIni), std::string(core::tablefile::M6hink));
    list.open();
    int code = 1;
    for (list.first(); !list.eof(); list.next()) {
        code = std::max(code, static_cast<int>(list.field("fCD").asInteger()) + 1);
    }
    return code;
}

// Adds a created master to the list unless a row already names the same place. It does not switch
// to it: the message tells the user to choose it. The note is appended to whichever message is
// shown.
void TFrmHin::ListNewMaster(const db::Location& address, const std::string& note) {
    const std::string created = "\r\n品名ﾏｽﾀを作成しました。\r\n" + address.shown();
    if (!hik_.active()) {
        hik_.open();
    }
    // Looked for by place and not by name, so creating a master anew where a listed one lies does
    // not give two rows for it. The cursor stays on the row found.
    for (hik_.first(); !hik_.eof(); hik_.next()) {
        if (SameFolder(listedLocation(hik_), address)) {
            ui::messageBox(created + "\r\n品名ﾏｽﾀ管理の ｺｰﾄﾞ " +
                               std::to_string(hik_.field("fCD").asInteger()) + " の場所です。" + note,
                           ui::MessageKind::Information);
            return;
        }
    }
    const int code = NextMasterCode();
    // A server address lends its schema as the name. Without one the name is built from the code,
    // such as the fixed text followed by 6.
    std::string name = address.schema();
    if (name.empty()) {
        name = "品名ﾏｽﾀ " + std::to_string(code);
    }
    hik_.append();
    hik_.field("fCD").setInteger(code);
    hik_.field("fMei").setString(name);
    hik_.field("fPath").setString(address.kept());
    hik_.post();
    // The choice box is filled from the list, so the new row must be posted first or it could not
    // be chosen.
    fillFolderChoice();
    ui::messageBox(created + "\r\n品名ﾏｽﾀ管理に ｺｰﾄﾞ " + std::to_string(code) + " 「" + name +
                       "」 として追加しました。使うときは品名ﾏｽﾀの切り替えで選んでください。" + note,
                   ui::MessageKind::Information);
}

// True means only that tables were created in this place and that the caller may list them.
// Refusal, failure and emptying the master in use all answer false, each after its own message or
// question.
bool TFrmHin::CreateMasterIn(const db::Location& folder) {
    // A server location is opened to be asked: a role that may not make it is refused already here.
    bool exists = false;
    try {
        exists = FolderHasItemMaster(folder);
    } catch (const std::exception& e) {
        ui::messageBox(ItemMasterNotCreated(folder, e), ui::MessageKind::Error);
        return false;
    }
    if (exists) {
        // The master in use is emptied in place, not created anew, because its tables are open and
        // EmptyCurrentMaster closes and reopens them around the work.
        if (SameFolder(folder, CurrentMasterFolder())) {
            if (ui::messageBox(
                    "指定したﾌｫﾙﾀﾞの品名ﾏｽﾀは現在使用中です。使用中の品名ﾏｽﾀの内容を全て削除しますか？。",
                    ui::MessageKind::Warning, ui::Buttons::OkCancel) == ui::Answer::Ok) {
                const ui::HourGlass hourGlass;
                EmptyCurrentMaster();
            }
            return false;
        }
        // An existing master that is not in use: after the user agrees, the way leads on to
        // CreateItemMaster below.
        if (ui::messageBox("品名ﾏｽﾀが既に存在します。この品名ﾏｽﾀの内容を全て削除しますか？",
                           ui::MessageKind::Confirmation, ui::Buttons::OkCancel) != ui::Answer::Ok) {
            return false;
        }
    } else if (SameFolder(folder, CurrentMasterFolder())) {
        // The folder in use without its item table: nothing of it is replaced here.
        ui::messageBox("指定したﾌｫﾙﾀﾞの品名ﾏｽﾀは現在使用中です。", ui::MessageKind::Warning);
        return false;
    }
    // Set only after the last question, so the user does not answer under a waiting cursor.
    const ui::HourGlass hourGlass;
    try {
        CreateItemMaster(folder);
    } catch (const std::exception& e) {
        ui::messageBox(ItemMasterNotCreated(folder, e), ui::MessageKind::Error);
        return false;
    }
    return true;
}

void TFrmHin::EmptyCurrentMaster() {
    const db::Location folder = CurrentMasterFolder();
    if (folder.empty()) {
        return;
    }
    // The data module's two item tables are closed too, so that no table object listed here is
    // open on the master while it is emptied.
    for (db::Table* t : {&hin_, &hin2_, &hme_, &dbm_.TblHin, &dbm_.TblHme}) {
        t->close();
    }
    try {
        EmptyItemMaster(folder);
    } catch (...) {
        // The window gets its tables back before the error travels on to the caller.
        reopenItemTables();
        throw;
    }
    reopenItemTables();
    dbm_.TblHin.open();
    dbm_.TblHme.open();
    // The classes were in the emptied master as well, so the class choice is rebuilt before the
    // item list that is filtered by it.
    FillClassCombo();
    Combo1Change();
}

void TFrmHin::Button5Click() {
    // Both item tables are closed while the copy dialog works on the files, and opened again
    // whatever its result was.
    hin_.close();
    hin2_.close();
    {
        // The inner block destroys the dialog before the tables are opened again.
        TFrmFld2 dialog(this, CurrentMasterFolder());
        dialog.exec();
    }
    hin_.open();
    hin2_.open();
    Combo1Change();
}

// --- backup -----------------------------------------------------------------------------------------------

void TFrmHin::BtBackUpClick() {
    // The environment's folder comes first and the system's settings folder stands in when it is
    // empty. The settings file below is found in the same manner, inside this folder.
    const std::filesystem::path programFolder = dbm_.environment().programFolder.empty()
                                                    ? std::filesystem::path(os::settingsFolder())
                                                    : dbm_.environment().programFolder;
    const std::filesystem::path settings = dbm_.environment().settingsFile.empty()
                                               ? core::SettingsFile::pathIn(programFolder)
                                               : dbm_.environment().settingsFile;
    std::string root = core::SettingsFile(settings).HbkDir();
    // Without a backup folder in the settings, the program folder takes the backup.
    if (root.empty()) {
        root = programFolder.string();
    }
    std::error_code ec;
    // The form with an error code does not throw for a folder that cannot be read. It answers
    // false, and the user gets the message below.
    if (root.empty() || !std::filesystem::is_directory(std::filesystem::path(root), ec)) {
        ui::messageBox("退避先フォルダが見つかりません。初期設定の品名退避フォルダを確認してください。",
                       ui::MessageKind::Warning);
        return;
    }
    if (ui::messageBox("品名、分類、セット品番ファイルを退避フォルダにコピーします。",
                       ui::MessageKind::Information, ui::Buttons::OkCancel) != ui::Answer::Ok) {
        return;
    }
    // Closed only after the user has agreed, so the earlier returns leave the tables open. From
    // here on each way out has to reopen them.
    for (db::Table* t : {&hin_, &hin2_, &hme_}) {
        t->close();
    }
    std::filesystem::path target;
    try {
        // The waiting cursor and the progress box live only inside the try block, so both are gone
        // before any message appears.
        const ui::HourGlass hourGlass;
        ui::ProgressBox progress(this);
        // Clock, when set, replaces the system time, which lets a caller fix the moment of the
        // backup.
        target = BackupItemMaster(dbm_.AliasToFolder(core::kAliasHin), root, Clock ? Clock() : localNow(),
                                  &progress);
    } catch (const ui::RunStopped&) {
        // A stop by the user is handled apart from errors: it gets an information message, and the
        // tables are opened before it is shown.
        reopenItemTables();
        Combo1Change();
        ui::messageBox("\r\n品名ﾊﾞｯｸｱｯﾌﾟを中止しました。退避先は元のままです。",
                       ui::MessageKind::Information);
        return;
    } catch (const std::exception& e) {
        reopenItemTables();
        Combo1Change();
        ui::messageBox("\r\n" + std::string(e.what()), ui::MessageKind::Error);
        return;
    }
    ui::messageBox("コピー終了\r\n" + target.string(), ui::MessageKind::Information);
    reopenItemTables();
    Combo1Change();
}

}  // namespace masters
