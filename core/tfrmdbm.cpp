#include "core/tfrmdbm.h"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/location.h"
#include "core/schema.h"
#include "core/serverwords.h"
#include "core/settingsfile.h"
#include "core/settingsrecord.h"
#include "core/tablesetup.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/os/folders.h"
#include "platform/text/ascii.h"

namespace core {

namespace {

// A settings file that names no usable work or master folder. Its text is shown as it stands.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The master location could not be opened (a server that does not answer, a role it refuses): the
// user may change the location and start again.
class MasterUnreachable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::unique_ptr<TFrmDbm>& owner() {
    static std::unique_ptr<TFrmDbm> instance;
    return instance;
}

bool sameAlias(std::string_view a, std::string_view b) {
    return text::equalsNoCase(a, b);
}

constexpr const char* kItemMasterMissing =
    "品名マスタが見つかりません。品名マスタ管理で品名マスタのパスを確認してください。";

}  // namespace

int TFrmDbm::create(Environment environment, Hooks hooks) {
    destroy();
    owner() = std::make_unique<TFrmDbm>(std::move(environment), std::move(hooks));
    FrmDbm = owner().get();
    return FrmDbm->DataModuleCreate();
}

void TFrmDbm::destroy() {
    owner().reset();
    FrmDbm = nullptr;
}

TFrmDbm::TFrmDbm(Environment environment, Hooks hooks)
    : TblMei(Session0, std::string(kAliasIni), std::string(tablefile::M8MEISAI)),
      TblMei4(Session0, std::string(kAliasIni), std::string(tablefile::M8MEISAI), "MeiIX4"),
      TblKen(Session0, std::string(kAliasIni), std::string(tablefile::M8KENMEI)),
      TblKbn(Session0, std::string(kAliasIni), std::string(tablefile::M8KBN)),
      TblMem(Session0, std::string(kAliasIni), std::string(tablefile::M6memo)),
      TblGrd(Session0, std::string(kAliasIni), std::string(tablefile::M7Grid)),
      TblWMei(Session0, std::string(kAliasIni), std::string(tablefile::M8WMEI)),
      TblWKbn(Session0, std::string(kAliasIni), std::string(tablefile::M8WKBN)),
      TblWKen(Session0, std::string(kAliasIni), std::string(tablefile::M8WKEN)),
      TblDrv(Session0, std::string(kAliasIni), std::string(tablefile::M8drv)),
      TblHik(Session0, std::string(kAliasIni), std::string(tablefile::M6hink)),
      TblTis(Session1, std::string(kAliasTbl), std::string(tablefile::M8TIS)),
      TblGrp(Session1, std::string(kAliasTbl), std::string(tablefile::M8GRP)),
      TblTnt(Session1, std::string(kAliasTbl), std::string(tablefile::M6TNT)),
      TblBco(Session1, std::string(kAliasTbl), std::string(tablefile::M6BCO)),
      TblMbc(Session1, std::string(kAliasTbl), std::string(tablefile::M8MBC)),
      TblTan(Session1, std::string(kAliasTbl), std::string(tablefile::M6TANI)),
      TblKom(Session1, std::string(kAliasTbl), std::string(tablefile::M6KOM)),
      TblFuk(Session1, std::string(kAliasTbl), std::string(tablefile::M6FUK)),
      TblHsy(Session1, std::string(kAliasTbl), std::string(tablefile::M7HINCD)),
      TblKis(Session1, std::string(kAliasTbl), std::string(tablefile::M6KIS)),
      TblJMe(Session1, std::string(kAliasTbl), std::string(tablefile::M6JYOMEI)),
      TblPrh(Session1, std::string(kAliasTbl), std::string(tablefile::M8PRH)),
      TblHat(Session1, std::string(kAliasTbl), std::string(tablefile::M6HAT)),
      TblSya(Session1, std::string(kAliasTbl), std::string(tablefile::M8SYA)),
      TblHme(Session2, std::string(kAliasHin), std::string(tablefile::M7HIMST)),
      TblHin(Session2, std::string(kAliasHin), std::string(tablefile::M8HINMEI)),
      TblHin2(Session2, std::string(kAliasHin), std::string(tablefile::M8HINMEI), "ix2"),
      TblSet(Session2, std::string(kAliasHin), std::string(tablefile::M6HINSET)),
      env_(std::move(environment)),
      hooks_(std::move(hooks)) {
    if (env_.programFolder.empty()) {
        env_.programFolder = os::settingsFolder();
    }
}

TFrmDbm::~TFrmDbm() {
    try {
        DataModuleDestroy();
    } catch (const std::exception& e) {
        std::cerr << "data module: " << e.what() << '\n';
    }
    if (FrmDbm == this) {
        FrmDbm = nullptr;
    }
}

std::vector<db::Table*> TFrmDbm::tables() {
    return {&TblMei, &TblMei4, &TblKen, &TblKbn, &TblMem, &TblGrd, &TblWMei, &TblWKbn, &TblWKen, &TblDrv,
            &TblHik, &TblTis,  &TblGrp, &TblTnt, &TblBco, &TblMbc, &TblTan,  &TblKom,  &TblFuk,  &TblHsy,
            &TblKis, &TblJMe,  &TblPrh, &TblHat, &TblSya, &TblHme, &TblHin,  &TblHin2, &TblSet};
}

int TFrmDbm::DataModuleCreate() {
    Tag = kTagOk;
    if (hooks_.CheckPrinter) {
        Tag = hooks_.CheckPrinter();
        if (Tag != kTagOk) {
            return Tag;
        }
    }
    // A failure stops the set-up and ends the program: going on with work tables that could not
    // be emptied would mix the last run's rows into the first estimate opened.
    for (;;) {
        try {
            setUp();
            return Tag;
        } catch (const MasterUnreachable& e) {
            if (!hooks_.OfferLocationSettings) {
                showError(e.what());
            } else if (hooks_.OfferLocationSettings(e.what())) {
                continue;
            }
            Tag = kTagSetupFailed;
        } catch (const ConfigurationError& e) {
            showError(e.what());
            Tag = kTagSetupFailed;
        } catch (const std::exception& e) {
            showError(std::string("\r\n") + e.what());
            Tag = kTagSetupFailed;
        }
        return Tag;
    }
}

void TFrmDbm::setUp() {
    SettingsFile ini(settingsFilePath());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ini.path(), ec)) {
        throw ConfigurationError("設定ファイルが見つかりません。\r\n" + ini.path().string());
    }
    const db::Location work = requiredFolder(ini, "AliasIni");
    const db::Location master = requiredFolder(ini, "AliasTbl");

    pointSession(Session0, kAliasIni, work);
    pointSession(Session1, kAliasTbl, master);
    pointSession(Session2, kAliasHin, master);
    Session3.close();
    Session3.point(kAliasHin, master);

    // A fresh installation: the tables its installer would have shipped are created empty.
    CreateMissingTables(*Session0.database(kAliasIni), workTableDefs());
    CreateMissingTables(*Session0.database(kAliasIni), adminTableDefs());
    ensureSettingsRow();
    try {
        CreateMissingTables(*Session1.database(kAliasTbl), masterTableDefs());
    } catch (const std::exception& e) {
        throw MasterUnreachable(MasterLocationFailure(master, ServerFailureReason(e)));
    }

    settleItemMaster(handOverItemMaster(ini));
    emptyWorkTables();

    TblDrv.open();
    TblHsy.open();

    BackupDir = Session0.netFileDir().kept() + "BACKUP/";
    std::filesystem::create_directories(BackupDir);
}

std::filesystem::path TFrmDbm::settingsFilePath() const {
    return env_.settingsFile.empty() ? SettingsFile::pathIn(env_.programFolder) : env_.settingsFile;
}

// Every folder is made absolute once, here: the main window later changes the current folder,
// and a relative folder would then name another place.
db::Location TFrmDbm::absoluteFolder(const db::Location& folder) const {
    return AbsoluteLocation(env_.programFolder, folder);
}

// An empty folder would make the tables' folder the root of the file system: refused, as is a
// folder that does not exist.
db::Location TFrmDbm::requiredFolder(const SettingsFile& ini, std::string_view key) const {
    const std::string value = key == "AliasIni" ? ini.AliasIni() : ini.AliasTbl();
    const std::string where = "設定ファイル " + ini.path().string() + " のセクション [Path]";
    if (value.empty()) {
        throw ConfigurationError(where + " に \"" + std::string(key) + "\" が設定されていません。");
    }
    // The settings file's text is read as a location here, once.
    const db::Location place = absoluteFolder(db::Location::parse(value));
    if (place.isServer()) {
        if (key == "AliasIni") {
            throw ConfigurationError(where + " の \"AliasIni\" は各ﾜｰｸｽﾃｰｼｮﾝのﾌｫﾙﾀﾞにしてください。\r\n" +
                                     place.shown());
        }
        if (const auto refusal = ServerAddressRefusal(place)) {
            throw MasterUnreachable(MasterLocationFailure(place, *refusal));
        }
        return place;
    }
    std::error_code ec;
    if (const auto folder = place.filesFolder(); !folder || !std::filesystem::is_directory(*folder, ec)) {
        throw ConfigurationError(where + " の \"" + std::string(key) + "\" のフォルダが見つかりません。\r\n" +
                                 place.shown());
    }
    return place;
}

void TFrmDbm::pointSession(db::Session& session, std::string_view alias, const db::Location& place) {
    session.close();
    session.point(alias, place);
}

// The installed settings table has its one row, blank.
void TFrmDbm::ensureSettingsRow() {
    TblDrv.open();
    if (TblDrv.isEmpty()) {
        TblDrv.append();
        TblDrv.post();
    }
    TblDrv.close();
}

// The item master of an older installation ("AliasHin") becomes location 1; then the current
// location's folder is looked up. Returns the candidate item master (possibly empty).
db::Location TFrmDbm::handOverItemMaster(SettingsFile& ini) {
    std::string candidate = ini.AliasHin();
    TblDrv.open();
    if (!candidate.empty()) {
        {
            db::Transaction tx(TblDrv.database());
            TblDrv.database().emptyTable(tablefile::M6hink);
            TblHik.open();
            TblHik.append();
            TblHik.field("fCD").setInteger(1);
            TblHik.field("fMei").setString("ﾃﾞﾌｫﾙﾄ");
            TblHik.field("fPath").setString(candidate);
            TblHik.post();
            TblDrv.edit();
            TblDrv.field("fHikCD").setInteger(1);
            TblDrv.post();
            tx.commit();
        }
        // Deleted only once the location is stored, so that a failure above hands the folder
        // over again at the next start instead of losing it.
        ini.deleteAliasHin();
    }
    TblHik.open();
    if (const auto code = SettingsRecord(TblDrv).fHikCD()) {
        if (TblHik.locate("fCD", db::Value(*code))) {
            candidate = TblHik.field("fPath").asString();
        }
    }
    TblHik.close();
    TblDrv.close();
    // The location table's text (or the settings file's, just stored there) is read here.
    return db::Location::parse(candidate);
}

void TFrmDbm::settleItemMaster(const db::Location& candidate) {
    if (candidate.isServer()) {
        // A server that does not answer now leaves the item tables on the master location, as a
        // missing folder does; the item-master window says which location failed when it opens.
        try {
            db::Database::open(candidate);
            Session2.point(kAliasHin, candidate);
        } catch (const std::exception& e) {
            showError(std::string(kItemMasterMissing) + "\r\n" + candidate.shown() + "\r\n" +
                      ServerFailureReason(e));
        }
        CreateMissingTables(*Session2.database(kAliasHin), itemMasterTableDefs());
        return;
    }
    const db::Location folder = absoluteFolder(candidate);
    std::error_code ec;
    if (const auto files = folder.filesFolder(); files && std::filesystem::is_directory(*files, ec)) {
        Session2.point(kAliasHin, folder);
        Session2.setPrivateDir(db::Location::folderAt(env_.programFolder).kept());
    } else {
        showError(std::string(kItemMasterMissing) + "\r\n" + candidate.shown());
    }
    CreateMissingTables(*Session2.database(kAliasHin), itemMasterTableDefs());
}

void TFrmDbm::emptyWorkTables() {
    auto work = Session0.database(kAliasIni);
    db::Transaction tx(*work);
    for (const auto name :
         {tablefile::M8KENMEI, tablefile::M8KBN, tablefile::M8MEISAI, tablefile::M6memo, tablefile::M7Grid}) {
        work->emptyTable(name);
    }
    tx.commit();
}

void TFrmDbm::showError(const std::string& text) const {
    if (hooks_.ShowError) {
        hooks_.ShowError(text);
    } else {
        std::cerr << text << '\n';
    }
}

void TFrmDbm::DataModuleDestroy() {
    for (auto* table : {&TblHme, &TblHin, &TblDrv, &TblKen, &TblMei, &TblKbn, &TblMei4}) {
        table->close();
    }
    Session1.close();
    Session2.close();
    Session3.close();
}

void TFrmDbm::CloseSessionTables(std::uint16_t n) {
    if (n > 3) {
        return;
    }
    const std::string name = "Session" + std::to_string(n);
    for (auto* table : tables()) {
        if (table->session().name() == name) {
            table->close();
        }
    }
}

db::Location TFrmDbm::AliasToFolder(std::string_view alias) const {
    const db::Session* session = nullptr;
    if (sameAlias(alias, kAliasTbl)) {
        session = &Session1;
    } else if (sameAlias(alias, kAliasHin)) {
        session = &Session2;
    } else if (sameAlias(alias, kAliasIni)) {
        session = &Session0;
    } else {
        throw std::invalid_argument("AliasToFolder: no folder alias: " + std::string(alias));
    }
    if (!session->isAlias(alias)) {
        return {};
    }
    return session->location(alias);
}

std::filesystem::path TFrmDbm::WorkFolder() const {
    return AliasToFolder(kAliasIni).filesFolder().value_or(std::filesystem::path());
}

}  // namespace core
