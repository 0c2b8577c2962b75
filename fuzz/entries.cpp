/*
 * Feeds arbitrary bytes to the program's file readers, one function per kind of input, and offers
 * these functions in a table that callers can list or search by name. An entry typically writes
 * the bytes to a file of a process-wide workspace, runs a reader on it and swallows the exception
 * by which the reader refuses bad input, which leaves crashes and calls of finding() to be
 * noticed. The estimate, editor-layout and settings entries also save what they read and read it
 * again. Tables and file names are shared between runs, so entries that load rows delete them or
 * roll them back.
 */
#include "fuzz/entries.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/itemtree.h"
#include "core/schema.h"
#include "core/tablesetup.h"
#include "core/ui/picture.h"
#include "docfiles/estimateformat.h"
#include "docfiles/filedamage.h"
#include "docfiles/zeio6.h"
#include "layouteditor/editorstate.h"
#include "layouteditor/layoutdocument.h"
#include "layouteditor/layoutfiles.h"
#include "layoutfile/layoutrecords.h"
#include "masters/itemtextimport.h"
#include "masters/pricefiles.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/print/printerpage.h"
#include "platform/settings/inidocument.h"
#include "platform/text/commatext.h"
#include "platform/text/cp932.h"
#include "printing/tfrmqr0.h"
#include "shell/estimatelist.h"
#include "tools/dosmasters.h"
#include "tools/oldtable.h"

namespace fuzzentries {
namespace {

namespace fs = std::filesystem;

using Bytes = std::span<const std::uint8_t>;

// Views the input in place, so the result must not outlive the bytes. The length travels with it,
// and zero bytes do not cut it short.
std::string_view textOf(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A finding that is no crash: the run stops here, so the input is kept.
[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "finding: %s\n", what.c_str());
    // abort() raises a signal that a fuzzer records as a crash. It also skips static destructors,
    // so the workspace folder stays on disk.
    std::abort();
}

// The folders and databases the readers write into, made once per process and removed at its end.
class Workspace {
public:
    Workspace() {
        root_ = fs::temp_directory_path() / ("zolt-fuzz-" + std::to_string(::getpid()));
        // The process id keeps parallel runs apart; this clears what an aborted process with the
        // same id may have left.
        fs::remove_all(root_);
        fs::create_directories(root_ / "work");
        fs::create_directories(root_ / "items");
        fs::create_directories(root_ / "files");
        const db::Location work = db::Location::folderAt(root_ / "work");
        const db::Location items = db::Location::folderAt(root_ / "items");
        // The databases are thrown away with their folder, so they need not survive a power
        // failure and can skip synchronous writes.
        db::Database::configure(work, {.synchronousOff = true});
        db::Database::configure(items, {.synchronousOff = true});
        workDb_ = db::Database::open(work);
        itemsDb_ = db::Database::open(items);
        core::CreateWorkTables(*workDb_);
        core::CreateMissingTables(*itemsDb_, core::itemMasterTableDefs());
        session_ = std::make_unique<db::Session>("Session0", std::make_shared<db::Aliases>());
        // The entries open their tables by these two alias names, each leading to the folder whose
        // database was given its tables above.
        session_->addAlias("ZOLTINI6", (root_ / "work").string() + "/");
        session_->addAlias("ZOLTHIN6", (root_ / "items").string() + "/");
    }
    ~Workspace() {
        // The session goes first, then the databases it works on, and the folder last, when these
        // handles on its files are gone.
        session_.reset();
        workDb_.reset();
        itemsDb_.reset();
        // With an error code, a failed removal is ignored instead of thrown out of the destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    db::Session& session() { return *session_; }
    db::Database& items() { return *itemsDb_; }
    docfiles::WorkTables tables() { return {*session_, "ZOLTINI6"}; }
    // A file of the workspace holding `bytes`.
    std::string file(const std::string& name, std::string_view bytes) const {
        const fs::path path = root_ / "files" / name;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a reader gets the path. Truncation drops the tail of a longer earlier input.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // Only names a file, for a writer's output; one from an earlier run may still be there, so it
    // is read back only after a successful write.
    std::string path(const std::string& name) const { return (root_ / "files" / name).string(); }

private:
    fs::path root_;
    std::shared_ptr<db::Database> workDb_;
    std::shared_ptr<db::Database> itemsDb_;
    std::unique_ptr<db::Session> session_;
};

Workspace& workspace() {
    // Built by the first entry that asks for it and shared by the later ones.
    static Workspace w;
    return w;
}

// Readers that draw (pictures, report layouts and their fonts) need a GUI application; the replay
// test has one, a fuzz program makes its own on the offscreen platform.
void needGui() {
    // An application that already exists is used as it is. The overwrite flag 0 keeps a
    // QT_QPA_PLATFORM set from outside.
    if (QCoreApplication::instance() == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Static because QGuiApplication refers to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "zolt_fuzz";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
}

// --- estimate files ---

void estimateFile(Bytes bytes, const std::string& extension) {
    // Rows of the input are stored under "FrmMis1" and those of the saved copy under "FrmMis2", so
    // both sets can stand in the same work tables.
    Workspace& w = workspace();
    const docfiles::WorkTables tables = w.tables();
    const std::string in = w.file("in" + extension, textOf(bytes));
    const core::CalcTables calc{w.session(), "ZOLTINI6", w.session(), "ZOLTINI6"};
    docfiles::FileDamage damage;
    docfiles::ReadOptions options;
    options.warn = [](std::string_view) {};
    options.note = [](std::string) {};
    // Lets damage be recorded during the first read; damaged() decides further down how strict the
    // second one is.
    options.damage = &damage;
    bool read = false;
    try {
        docfiles::ReadEstimateFile(in, tables, "FrmMis1", options);
        read = true;
    } catch (const std::exception&) {
        // The reader's refusal of a file it cannot open.
    }
    if (read) {
        // What was opened is saved as the current format. A file read whole opens again whole; one
        // opened in part may keep lines of items it lost, which its save writes as they are.
        const std::string out = w.path("out.mi6");
        bool written = false;
        try {
            docfiles::WriteMi6File(out, tables, "FrmMis1", {});
            written = true;
        } catch (const std::exception&) {
            // A value the format cannot hold is refused by the writer with its message.
        }
        if (written) {
            docfiles::FileDamage againDamage;
            docfiles::ReadOptions again;
            again.warn = [](std::string_view) {};
            // After an undamaged first read again.damage stays unset, and a DamagedFileError below
            // is a finding. A partial read gets the record, because its saved copy may carry
            // damaged lines along.
            if (damage.damaged()) {
                again.damage = &againDamage;
            }
            try {
                docfiles::ReadMi6File(out, tables, "FrmMis2", again);
            } catch (const docfiles::DamagedFileError& e) {
                // Caught ahead of the general handler, so that it is not taken for an ordinary
                // refusal.
                finding(std::string("a file read whole was saved as one its reader calls damaged: ") +
                        e.what());
            } catch (const std::exception&) {
                // Other refusals (a value out of range) are the reader's to make.
            }
            core::DeleteEstimateRows(calc, "FrmMis2");
        }
    }
    // Outside every condition: a reader that threw may have stored part of its rows, and the next
    // input must not meet them.
    core::DeleteEstimateRows(calc, "FrmMis1");
}

// This wrapper and the four after it differ only in the file extension, the one hint of the format
// that they pass on.
void mi6(Bytes b) {
    estimateFile(b, ".mi6");
}
void mi5(Bytes b) {
    estimateFile(b, ".mi5");
}
void mi4(Bytes b) {
    estimateFile(b, ".mi4");
}
void mi3(Bytes b) {
    estimateFile(b, ".mi3");
}
void dosEstimate(Bytes b) {
    estimateFile(b, ".mv4");
}

// --- the estimate list ---

void estimateList(Bytes b) {
    // The same bytes go to each reader whatever their format. Nothing is caught here, so an
    // exception reaches the caller instead of passing for a refusal.
    const std::string_view bytes = textOf(b);
    (void)shell::ReadHeaderMi6(bytes);
    (void)shell::ReadHeaderMi5(bytes);
    (void)shell::ReadHeaderMi3(bytes);
    // A record that parses is also turned back into bytes; this exercises the writer, and the
    // result is not compared.
    if (const auto view = shell::ParseViewRecord(bytes)) {
        (void)shell::ViewRecordBytes(*view);
    }
    (void)shell::ReadPathLog(workspace().file("pathlog.dat", bytes));
}

// --- report layouts ---

class FuzzPrinter final : public print::PrinterPage {
public:
    // An A4 sheet whose sides swap with the orientation. No device stands behind it, so a layout
    // can turn the page at will.
    bool isLandscape() const override { return landscape; }
    double pageWidth() const override { return landscape ? 297 : 210; }
    double pageHeight() const override { return landscape ? 210 : 297; }
    void setLandscape() override { landscape = true; }
    void setPortrait() override { landscape = false; }
    // Ten times the page size: portrait 210 by 297 gives 2100 by 2970.
    print::SheetSize sheet() const override { return {pageWidth() * 10, pageHeight() * 10}; }
    bool landscape = false;
};

// The first byte picks the format, the rest is the file.
const std::array<const char*, 4> kLayoutNames = {"in.rp5", "in.rp4", "in.rp2", "in.mrp"};

void layoutRecords(Bytes b) {
    if (b.empty()) {
        return;
    }
    // The remainder maps any byte to a name: 6 % 4 = 2 picks "in.rp2".
    const std::string name = kLayoutNames[b[0] % kLayoutNames.size()];
    // A one-byte input leaves an empty file, which the readers have to cope with as well.
    const std::string path = workspace().file(name, textOf(b.subspan(1)));
    try {
        (void)layouteditor::readLayoutRecords(path, layouteditor::recordSizeFor(name));
    } catch (const std::exception&) {
    }
    // Runs on the same file even when the record reader has refused it.
    try {
        (void)layouteditor::ReadLayoutFileHead(path, name.ends_with(".mrp"));
    } catch (const std::exception&) {
    }
}

void reportLayout(Bytes b) {
    if (b.empty()) {
        return;
    }
    needGui();
    const std::string name = kLayoutNames[b[0] % kLayoutNames.size()];
    const std::string path = workspace().file(name, textOf(b.subspan(1)));
    // Declared before the form and so destroyed after it, since the form holds a pointer to it.
    FuzzPrinter printer;
    printing::TFrmQr0 form;
    form.Printer = &printer;
    try {
        (void)form.LoadRunLayout(path, 96, {1, 2}, false);
    } catch (const std::exception&) {
    }
}

void editorLayout(Bytes b) {
    if (b.empty()) {
        return;
    }
    needGui();
    const bool compact = (b[0] & 0x80) != 0;
    // Bit 7 of the first byte picks the compact format. Otherwise the remainder by 3 leaves
    // "in.mrp" out: 0x80 gives "in.rp1", 0x05 gives "in.rp2".
    const std::string name = compact ? "in.rp1" : kLayoutNames[b[0] % 3];
    const std::string path = workspace().file(name, textOf(b.subspan(1)));
    layouteditor::LayoutDocument layout;
    layouteditor::EditorState state;
    try {
        if (compact) {
            layouteditor::ReadCompactLayoutFile({layout, state, {}}, path);
        } else {
            layouteditor::ReadLayoutFile({layout, state, {}}, path);
        }
    } catch (const std::exception&) {
        // A refused file may leave the layout half filled, so it is not saved.
        return;
    }
    // What the editor opened it saves, and the saved file opens again.
    const std::string out = workspace().path(compact ? "out.rp1" : "out.rp5");
    // Whichever of the three other names the input had, its copy goes out as "out.rp5".
    try {
        if (compact) {
            layouteditor::WriteCompactLayoutFile(layout, out);
        } else {
            layouteditor::WriteLayoutFile(layout, out);
        }
    } catch (const std::exception&) {
        return;  // a value the format cannot hold, told by the writer
    }
    // A fresh document and state keep leftovers of the first read from hiding a fault in the saved
    // file.
    layouteditor::LayoutDocument again;
    layouteditor::EditorState againState;
    try {
        if (compact) {
            layouteditor::ReadCompactLayoutFile({again, againState, {}}, out);
        } else {
            layouteditor::ReadLayoutFile({again, againState, {}}, out);
        }
    } catch (const std::exception& e) {
        // Any refusal counts here, unlike for estimates, where only reported damage does.
        finding(std::string("the editor wrote a layout it does not open: ") + e.what());
    }
}

// --- imports ---

void itemText(Bytes b) {
    Workspace& w = workspace();
    const std::string_view bytes = textOf(b);
    const std::string path = w.file("items.txt", bytes);
    masters::HinLdDetection detection;
    try {
        detection = masters::DetectHinLdFile(path);
    } catch (const std::exception&) {
        return;
    }
    (void)masters::ParseHinLdSettings(bytes, {});
    if (detection.empty) {
        return;
    }
    // The format follows what detection made of the bytes, while the limits and field rows are
    // fixed, so different inputs reach different paths of the loader.
    masters::HinLdOptions options;
    options.kind = detection.kind;
    options.quotedCsv = detection.kind == masters::HinLdKind::Csv;
    // Raised to at least 1, so the loader does not get a record length of zero.
    options.recordLength = std::max(detection.recordLength, 1);
    options.lineEnd = detection.lineEnd;
    options.lastRecord = 200;
    options.lastCode = 2000;
    options.rows = {{"fCD", 1, 4}, {"fMei", 2, 20}, {"fTanka", 3, 8}, {"fTani", 4, 4}};
    // Begun before the table is opened, so that whatever the load stores can be undone and the
    // next input meets the same item table.
    db::Transaction undone(w.items());
    db::Table items(w.session(), "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
    items.open();
    std::ifstream in(path, std::ios::binary);
    masters::HinLoad load;
    try {
        (void)load.run(in, items, nullptr, options);
    } catch (const std::exception&) {
    }
    // The table is closed before the rollback takes its rows away.
    items.close();
    undone.rollback();
}

void priceFile(Bytes b) {
    const std::string_view bytes = textOf(b);
    // Without a line feed this is npos, and substr then takes the whole input as the first line.
    const std::size_t end = bytes.find('\n');
    const std::string_view first = bytes.substr(0, end);
    // The layout is detected from the first line only and then applied to every line, once as
    // fixed and once as not fixed.
    for (const bool fixed : {false, true}) {
        const masters::KBLayout layout = masters::DetectKBLayout(fixed, first);
        std::size_t at = 0;
        while (at < bytes.size()) {
            // On the last line find gives npos, which min turns into the size. For "a\nb", of size
            // 3, at goes 0, 2, 4 and the loop ends.
            const std::size_t next = std::min(bytes.find('\n', at), bytes.size());
            const std::string_view line = bytes.substr(at, next - at);
            (void)masters::ParseKBLine(layout, line);
            (void)masters::ParseSKLine(line);
            at = next + 1;
        }
    }
}

// --- settings and comma-text files ---

void settingsFile(Bytes b) {
    const std::string_view bytes = textOf(b);
    const settings::IniDocument::Codec cp932{[](std::string_view s) { return text::fromSjis(s); },
                                             [](std::string_view s) { return text::toSjis(s); }};
    // The same bytes are taken through both encodings, as either may have to deal with sequences
    // it cannot convert.
    for (const settings::IniDocument::Codec& codec : {cp932, settings::IniDocument::utf8Codec()}) {
        settings::IniDocument doc(bytes, codec);
        for (const std::string& section : doc.sections()) {
            for (const std::string& key : doc.keys(section)) {
                (void)doc.value(section, key);
            }
        }
        // A value written is read back from the file's new bytes.
        try {
            doc.set("Path", "RepDir", "/fuzz/");
        } catch (const std::exception&) {
            // A refused write ends the check for this codec only; the other one still gets its
            // turn.
            continue;
        }
        // Parsed anew from the written bytes instead of asking doc, which could answer from
        // memory.
        const settings::IniDocument again(doc.bytes(), codec);
        // A missing key would give an empty optional, which is unequal too and so also a finding.
        if (again.value("Path", "RepDir") != std::optional<std::string>("/fuzz/")) {
            finding("a settings value written is not read back");
        }
    }
}

void commaText(Bytes b) {
    // The line reader gets the whole input, split and join only its first line, or everything when
    // there is no line feed.
    const std::string_view bytes = textOf(b);
    (void)text::readCommaTextLines(bytes);
    (void)text::joinCommaText(text::splitCommaText(bytes.substr(0, bytes.find('\n'))));
}

// --- the converters' inputs ---

void oldTable(Bytes b) {
    // The first byte: the table file's length in 256-byte blocks; its blob file follows.
    const std::size_t split = b.empty() ? 0 : std::min<std::size_t>(b[0] * 256u, b.size() - 1);
    // The minimum keeps the split inside the input. With 700 bytes and a first byte of 2, the
    // table gets 512 and the blobs 187; with a first byte of 9, the table gets all 699 and the
    // blob file is empty.
    const std::string data(textOf(b.subspan(b.empty() ? 0 : 1, split)));
    const std::string blobs(textOf(b.subspan(b.empty() ? 0 : 1 + split)));
    try {
        tools::OldTable table("IN.DB", tools::memoryBytes(data), "IN.MB", tools::memoryBytes(blobs));
        std::vector<db::Value> values;
        // The cap ends the loop even if the bytes make next() return rows without end.
        for (int n = 0; n < 100000 && table.next(values); ++n) {
        }
    } catch (const std::exception&) {
    }
}

void dosMasters(Bytes b) {
    Workspace& w = workspace();
    const std::string path = w.file("HINMEI.DAT", textOf(b));
    db::Transaction undone(w.items());
    db::Table items(w.session(), "ZOLTHIN6", std::string(core::tablefile::M8HINMEI));
    items.open();
    try {
        (void)tools::ReadDosItemFile(path, items);
    } catch (const std::exception&) {
    }
    // Reached whether the reader finished or threw, so rows of a half-read file are undone too.
    items.close();
    undone.rollback();
}

// --- pictures ---

void picture(Bytes b) {
    if (b.empty()) {
        return;
    }
    needGui();
    // An odd first byte names the file as a bitmap, an even one as a JPEG. The JPEG decoder
    // further down gets the same bytes directly in both cases, outside the try block.
    const std::string path = workspace().file((b[0] & 1) ? "in.bmp" : "in.jpg", textOf(b.subspan(1)));
    try {
        (void)core::LoadPictureFile(path);
    } catch (const std::exception&) {
    }
    (void)core::DecodeJpeg(textOf(b.subspan(1)));
}

// The size is written out, so a new entry means raising it too; a size larger than the list would
// leave blank entries at the end.
const std::array<Entry, 16> kEntries = {{
    {"estimate_mi6", mi6},
    {"estimate_mi5", mi5},
    {"estimate_mi4", mi4},
    {"estimate_mi3", mi3},
    {"estimate_dos", dosEstimate},
    {"estimate_list", estimateList},
    {"layout_records", layoutRecords},
    {"report_layout", reportLayout},
    {"editor_layout", editorLayout},
    {"item_text", itemText},
    {"price_file", priceFile},
    {"settings_file", settingsFile},
    {"comma_text", commaText},
    {"old_table", oldTable},
    {"dos_masters", dosMasters},
    {"picture", picture},
}};

}  // namespace

// The span looks into a constant that lives as long as the program, so callers may keep it.
std::span<const Entry> entries() {
    return kEntries;
}

// Matching is exact, including case. The result points into the table and is null for an unknown
// name.
const Entry* findEntry(std::string_view name) {
    for (const Entry& e : kEntries) {
        if (e.name == name) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace fuzzentries
