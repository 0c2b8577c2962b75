#include "core/starterset.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/linecode.h"
#include "core/schema.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/os/filenames.h"
#include "platform/os/fileops.h"
#include "platform/text/ascii.h"

namespace core {
namespace {

struct CodeAndName {
    int code;
    const char* name;
};

// Codes as the unit guide lists them; every name fits the four-byte unit field.
constexpr CodeAndName kUnits[] = {
    {1, "式"}, {2, "個"},  {3, "本"},  {4, "枚"},  {5, "台"}, {6, "組"},  {7, "箇所"}, {8, "ｾｯﾄ"},
    {9, "m"},  {10, "m2"}, {11, "m3"}, {12, "kg"}, {13, "t"}, {14, "人"}, {15, "日"},
};

// Categories below 9900 split into material amounts, 9900 and above into expenses.
constexpr CodeAndName kCategories[] = {
    {100, "材料"},
    {200, "機器"},
    {9900, "経費"},
};

constexpr int kFirstExpenseCategory = 9900;

struct ItemClass {
    int code;  // item codes code*1000+1 .. code*1000+999
    const char* name;
    int category;
};

constexpr ItemClass kClasses[] = {
    {1, "一般", 100},
    {2, "材料", 100},
    {3, "機器", 200},
    {9, "経費", 9900},
};

// The detail print headers the report falls back to when an item chooses none (自動): 98 for items
// that list construction items first, 99 for items that list detail lines; the headings match the
// shipped estimate layout's columns.
struct PrintHeader {
    int code;
    const char* name;
    const char* itemHeading;
};

constexpr PrintHeader kPrintHeaders[] = {
    {98, "項目", "工　事　項　目"},
    {99, "明細", "品　名　・　規　格"},
};

// The tables of `defs` that `database` lacks, created inside the caller's transaction.
std::set<std::string> createMissing(db::Database& database, const std::vector<const db::TableDef*>& defs) {
    std::set<std::string> created;
    for (const auto* def : defs) {
        if (!database.tableExists(def->name)) {
            database.createTable(*def);
            created.insert(def->name);
        }
    }
    return created;
}

// Fills `table` of `folder` when it is one of the tables just created.
template <typename Fill>
int fillIfCreated(const std::filesystem::path& folder, const std::set<std::string>& created,
                  std::string_view table, Fill fill) {
    if (!created.contains(std::string(table))) {
        return 0;
    }
    db::Session session("StarterSet");
    db::Table t(session, (folder / "").string(), std::string(table));
    t.open();
    fill(t);
    t.close();
    return 1;
}

void appendCodesAndNames(db::Table& t, const char* codeField, const CodeAndName* first,
                         const CodeAndName* last) {
    for (const CodeAndName* row = first; row != last; ++row) {
        t.append();
        t.field(codeField).setInteger(row->code);
        t.field("fMei").setString(row->name);
        t.post();
    }
}

int seedWork(const std::filesystem::path& folder) {
    auto database = db::Database::open(db::Location::folderAt(folder));
    db::Transaction tx(*database);
    auto created = createMissing(*database, workTableDefs());
    created.merge(createMissing(*database, adminTableDefs()));
    const int filled = fillIfCreated(folder, created, tablefile::M8drv, [](db::Table& t) {
        t.append();
        t.field("fZRitsu").setFloat(kStarterTaxRate);
        t.field("fZHasu").setInteger(kStarterTaxRounding);
        t.field("fZSyori").setInteger(1);
        t.field("fAHinCD").setInteger(kStarterDefaultCode);
        t.field("fAHsyCD").setInteger(0);  // the category of the code's class
        // Every item of an expense class falls in an expense range (諸経費, the settings' ranges
        // 3-4), so the amounts of its lines are counted under one of the expense columns.
        int range = 3;
        for (const ItemClass& c : kClasses) {
            if (c.category >= kFirstExpenseCategory && range <= 4) {
                t.field("fBunS" + std::to_string(range)).setInteger(c.code * code::kClassSize + 1);
                t.field("fBunE" + std::to_string(range)).setInteger((c.code + 1) * code::kClassSize - 1);
                ++range;
            }
        }
        t.post();
    });
    tx.commit();
    return filled;
}

int seedMaster(const std::filesystem::path& folder) {
    auto database = db::Database::open(db::Location::folderAt(folder));
    db::Transaction tx(*database);
    const auto created = createMissing(*database, masterTableDefs());
    int filled = fillIfCreated(folder, created, tablefile::M6TANI, [](db::Table& t) {
        appendCodesAndNames(t, "fCode", std::begin(kUnits), std::end(kUnits));
    });
    filled += fillIfCreated(folder, created, tablefile::M7HINCD, [](db::Table& t) {
        appendCodesAndNames(t, "fCD", std::begin(kCategories), std::end(kCategories));
    });
    filled += fillIfCreated(folder, created, tablefile::M8PRH, [](db::Table& t) {
        for (const PrintHeader& h : kPrintHeaders) {
            t.append();
            t.field("fCD").setInteger(h.code);
            t.field("fMei").setString(h.name);
            t.field("fHinM").setString(h.itemHeading);
            t.field("fSuM").setString("数　量");
            t.field("fTaniM").setString("単位");
            t.field("fTanM").setString("単　価");
            t.field("fKinM").setString("金　額");
            t.field("fBiM").setString("備　考");
            t.field("fHBanM").setString("品　番");
            t.field("fGyoM").setString("No.");
            t.field("fHyoM").setString("内訳明細書");
            t.post();
        }
    });
    tx.commit();
    return filled;
}

int seedItems(const std::filesystem::path& folder) {
    auto database = db::Database::open(db::Location::folderAt(folder));
    db::Transaction tx(*database);
    const auto created = createMissing(*database, itemMasterTableDefs());
    const int filled = fillIfCreated(folder, created, tablefile::M7HIMST, [](db::Table& t) {
        for (const ItemClass& c : kClasses) {
            t.append();
            t.field("fCD").setInteger(c.code);
            t.field("fMei").setString(c.name);
            t.field("fHinsyu").setInteger(c.category);
            t.post();
        }
    });
    tx.commit();
    return filled;
}

}  // namespace

int SeedNewInstallation(const InstallationFolders& folders) {
    // Absolute folders: the table objects reach each folder's database by its path.
    const auto absolute = [](const std::filesystem::path& p) {
        return std::filesystem::absolute(p).lexically_normal();
    };
    return seedMaster(absolute(folders.master)) + seedItems(absolute(folders.items)) +
           seedWork(absolute(folders.work));
}

namespace {

std::optional<std::filesystem::path> layoutNamed(const std::filesystem::path& folder,
                                                 const std::string& stem) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::filesystem::path& p = entry.path();
        const std::string ext = os::lowerPathExtension(p);
        if ((ext == ".rp5" || ext == ".rp4" || ext == ".rp2" || ext == ".mrp") &&
            text::equalsNoCase(p.stem().string(), stem)) {
            return p;
        }
    }
    return std::nullopt;
}

// The report-kind character of a layout file: byte 3 of the first 225-byte record, byte 138 of
// the first 193-byte record of the oldest format; 0 when the file is too short or unknown.
char layoutKind(const std::filesystem::path& file) {
    const std::string ext = os::lowerPathExtension(file);
    const std::size_t at = ext == ".mrp" ? 138 : 3;
    if (ext != ".rp5" && ext != ".rp4" && ext != ".rp2" && ext != ".mrp") {
        return 0;
    }
    std::ifstream in(file, std::ios::binary);
    std::string head(at + 1, '\0');
    if (!in.read(head.data(), static_cast<std::streamsize>(head.size()))) {
        return 0;
    }
    return head[at];
}

// The report kinds the print dialog's slots serve, in the order their first slots are handed out:
// the estimate first, so that it takes slot 1, which new estimates select.
constexpr std::string_view kSlotKinds = "1235";

}  // namespace

int InstallDefaultLayouts(const std::filesystem::path& defaults, const std::filesystem::path& layoutFolder,
                          const std::filesystem::path& workFolder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(defaults, ec)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::filesystem::path> installed;
    for (const auto& file : files) {
        if (!layoutNamed(layoutFolder, file.stem().string())) {
            // Beside the target first: a failed copy leaves no half file under the layout's name.
            const std::filesystem::path target = layoutFolder / file.filename();
            if (const std::error_code failed = os::copyBeside(file, target)) {
                throw std::filesystem::filesystem_error("copy_file", file, target, failed);
            }
            installed.push_back(target);
        }
    }
    const int copied = static_cast<int>(installed.size());
    // Only what this start installed is registered: a layout the user took out of the slots, or
    // replaced by one of their own, is not put back at every start.
    std::vector<std::filesystem::path> toRegister;
    for (const char kind : kSlotKinds) {
        for (const auto& file : installed) {
            if (layoutKind(file) == kind) {
                toRegister.push_back(file);
            }
        }
    }
    if (toRegister.empty()) {
        return copied;
    }
    const auto work = std::filesystem::absolute(workFolder).lexically_normal();
    db::Session session("StarterLayouts");
    db::Table drv(session, (work / "").string(), std::string(tablefile::M8drv));
    drv.open();
    if (drv.isEmpty()) {
        drv.append();
    } else {
        drv.first();
        drv.edit();
    }
    const int first = drv.field(kDrvPPatFirstField).index();
    constexpr int kSlots = 10;
    std::string kindsInSlots;
    for (int n = 0; n < kSlots; ++n) {
        const std::string name = drv.field(first + n).asString();
        if (const auto file = name.empty() ? std::nullopt : layoutNamed(layoutFolder, name)) {
            kindsInSlots += layoutKind(*file);
        }
    }
    // Each kind that has no layout in the slots yet gets its first shipped one, in the first
    // empty slot.
    for (const auto& file : toRegister) {
        const char kind = layoutKind(file);
        if (kindsInSlots.find(kind) != std::string::npos) {
            continue;
        }
        for (int n = 0; n < kSlots; ++n) {
            if (drv.field(first + n).asString().empty()) {
                drv.field(first + n).setString(file.stem().string());
                kindsInSlots += kind;
                break;
            }
        }
    }
    drv.post();
    return copied;
}

}  // namespace core
