#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"

// The data module: the estimating program's hub to its tables. Created once by the program entry
// before the main window; its creation sets up the whole table environment (sessions, aliases, the
// current item master, the emptied work tables, the backup folder) and its tag tells the entry
// whether the program may go on. Afterwards every module reaches the shared tables through
// `FrmDbm` and its table objects, which routines open, range or locate, edit, post and close.
namespace core {

class SettingsFile;

// Alias names; each names a folder of tables.
inline constexpr std::string_view kAliasIni = "ZOLTINI6";  // the work folder
inline constexpr std::string_view kAliasTbl = "ZOLTTBL6";  // the master folder
inline constexpr std::string_view kAliasHin = "ZOLTHIN6";  // the current item master

// The work folder's "BACKUP/" folder (recovery copies); set by the data module at start-up.
inline std::string BackupDir;

class TFrmDbm {
public:
    // Tag values: the start-up result.
    static constexpr int kTagOk = 0;
    static constexpr int kTagNoPrinter = 4;
    // The settings file names no usable work or master folder, or a table could not be set up;
    // the message has been shown.
    static constexpr int kTagSetupFailed = 1;

    // What the data module needs of the program around it.
    struct Hooks {
        // The splash window's printer check: 0 when a printer is installed, else 4 after its own
        // message. Unset: no check.
        std::function<int()> CheckPrinter;
        // Shows an error message (error icon, one OK button). Unset: written to stderr.
        std::function<void(const std::string& text)> ShowError;
        // The master location could not be opened: shows `text` (the location, without a
        // password, and the reason) and offers to change the location; true when the settings
        // file now names another one and the set-up is to run again. Unset: shown as an error.
        std::function<bool(const std::string& text)> OfferLocationSettings;
    };

    struct Environment {
        std::filesystem::path programFolder;  // empty: os::settingsFolder()
        // The settings file; empty: "ze80.ini" in the program folder.
        std::filesystem::path settingsFile;
    };

    // Creates the one data module `FrmDbm`, runs its set-up and returns its tag. `FrmDbm` exists
    // afterwards whatever the tag; the entry ends the program (after destroy()) when it is not 0.
    static int create(Environment environment, Hooks hooks);
    // DataModuleDestroy, then frees `FrmDbm` (nullptr afterwards). Nothing when there is none.
    static void destroy();

    // The module without its set-up (create() runs DataModuleCreate).
    TFrmDbm(Environment environment, Hooks hooks);
    ~TFrmDbm();
    TFrmDbm(const TFrmDbm&) = delete;
    TFrmDbm& operator=(const TFrmDbm&) = delete;

    // The start-up set-up; returns the tag (also kept in Tag).
    int DataModuleCreate();
    // Closes the item master, settings and estimate tables, then Session1 to Session3.
    void DataModuleDestroy();
    // Closes every table object of this module whose session is "Session" followed by n; for n
    // above 3 nothing. Callers do this before they point that session's alias at another folder.
    void CloseSessionTables(std::uint16_t n);
    // The location of "ZOLTINI6", "ZOLTTBL6" or "ZOLTHIN6": a folder (kept() ends in "/") or, for
    // the masters and the item master, a server address; empty when the alias has none. Throws
    // std::invalid_argument for any other name.
    db::Location AliasToFolder(std::string_view alias) const;
    // The path of the work folder ("ZOLTINI6"), where the program's own files are named: always a
    // folder (an address is refused for it); empty before the alias is set.
    std::filesystem::path WorkFolder() const;

    const Environment& environment() const { return env_; }

    int Tag = kTagOk;

    // Sessions first: the table objects below register with them.
    db::Session Session0{"Session0"};  // "ZOLTINI6"
    db::Session Session1{"Session1"};  // "ZOLTTBL6"
    db::Session Session2{"Session2"};  // "ZOLTHIN6"
    db::Session Session3{"Session3"};  // a second connection to "ZOLTHIN6"; no table object of its own

    // Work folder.
    db::Table TblMei;   // "M8MEISAI.DB", primary index
    db::Table TblMei4;  // "M8MEISAI.DB", index "MeiIX4"
    db::Table TblKen;   // "M8KENMEI.DB"
    db::Table TblKbn;   // "M8KBN.DB"
    db::Table TblMem;   // "M6memo.db"
    db::Table TblGrd;   // "M7Grid.DB"
    db::Table TblWMei;  // "M8WMEI.DB"
    db::Table TblWKbn;  // "M8WKBN.DB"
    db::Table TblWKen;  // "M8WKEN.DB"
    db::Table TblDrv;   // "M8drv.DB", open for the whole run
    db::Table TblHik;   // "M6hink.DB"
    // Master folder.
    db::Table TblTis;  // "M8TIS.DB"
    db::Table TblGrp;  // "M8GRP.DB"
    db::Table TblTnt;  // "M6TNT.DB"
    db::Table TblBco;  // "M6BCO.DB"
    db::Table TblMbc;  // "M8MBC.DB"
    db::Table TblTan;  // "M6TANI.DB"
    db::Table TblKom;  // "M6KOM.DB"
    db::Table TblFuk;  // "M6FUK.DB"
    db::Table TblHsy;  // "M7HINCD.DB", open for the whole run
    db::Table TblKis;  // "M6KIS.DB"
    db::Table TblJMe;  // "M6JYOMEI.DB"
    db::Table TblPrh;  // "M8PRH.db"
    db::Table TblHat;  // "M6HAT.db"
    db::Table TblSya;  // "M8SYA.db"
    // Current item master.
    db::Table TblHme;   // "M7HIMST.DB"
    db::Table TblHin;   // "M8HINMEI.DB", primary index
    db::Table TblHin2;  // "M8HINMEI.DB", index "ix2"
    db::Table TblSet;   // "M6HINSET.db"

private:
    void setUp();
    std::filesystem::path settingsFilePath() const;
    // A location with a relative folder taken from the program folder.
    db::Location absoluteFolder(const db::Location& folder) const;
    db::Location requiredFolder(const SettingsFile& ini, std::string_view key) const;
    void pointSession(db::Session& session, std::string_view alias, const db::Location& place);
    db::Location handOverItemMaster(SettingsFile& ini);
    void settleItemMaster(const db::Location& candidate);
    void ensureSettingsRow();
    void emptyWorkTables();
    void showError(const std::string& text) const;

    std::vector<db::Table*> tables();

    Environment env_;
    Hooks hooks_;
};

// The one data module of the program (created by TFrmDbm::create).
inline TFrmDbm* FrmDbm = nullptr;

}  // namespace core
