// A preview of the item-master list of a 20,000-item master through the shipped list layout into
// the preview store, against its floor in the same run: the same rows read with bare SQLite and the
// same pages recorded with a bare QPainter into a QPicture each, written to a file each
// (bench/barepages.h).
//
// The master: 20 classes of 1,000 items each.
// - Preview: RunItemMasterList in preview mode over the whole master, every page recorded.
// - BarePreview: what the list reads of the master with bare SQLite on a connection of its own
//   (ReadBareItems), then the texts, rules and fills of the list's pages, tapped once from a run of
//   the list outside the timing, recorded on as many pages with a bare QPainter.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/barepages.h"
#include "bench/baresql.h"
#include "bench/ratioreporter.h"
#include "core/schema.h"
#include "layoutfile/layoutdescription.h"
#include "layoutfile/layoutrecords.h"
#include "platform/db/database.h"
#include "platform/db/session.h"
#include "platform/db/table.h"
#include "platform/print/previewstore.h"
#include "printing/tfrmqr0.h"
#include "printing/tfrmqr4.h"

namespace {

namespace fs = std::filesystem;

const int kClasses = bench::Count(20, 2);
const int kItemsPerClass = bench::Count(1000, 30);

class ItemMaster {
public:
    ItemMaster() {
        folder_ = fs::temp_directory_path() / ("zolt-bench-itemlist-" + std::to_string(getpid()));
        fs::create_directories(folder_ / "preview");
        session = std::make_unique<db::Session>("Session2", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTHIN6", folder_.string() + "/");
        auto database = db::Database::open(db::Location::folderAt(folder_));
        for (const char* name : {"M8HINMEI.DB", "M7HIMST.DB", "M6hink.DB"}) {
            database->createTable(core::tableDef(name));
        }
        db::Transaction tx(*database);
        db::Table hik(*session, "ZOLTHIN6", "M6hink.DB");
        hik.open();
        hik.append();
        hik.field("fCD").setInteger(1);
        hik.field("fMei").setString("標準");
        hik.post();
        db::Table classes(*session, "ZOLTHIN6", "M7HIMST.DB");
        db::Table items(*session, "ZOLTHIN6", "M8HINMEI.DB");
        classes.open();
        items.open();
        for (int c = 1; c <= kClasses; ++c) {
            classes.append();
            classes.field("fCD").setInteger(c);
            classes.field("fMei").setString("分類" + std::to_string(c));
            classes.field("fHinsyu").setInteger(c * 10);
            classes.post();
            for (int i = 0; i < kItemsPerClass; ++i) {
                items.append();
                items.field("fCD").setInteger(c * 1000 + i);
                items.field("fHinban").setString("HB-" + std::to_string(c * 1000 + i));
                items.field("fMei").setString("鋼材_規格" + std::to_string(i));
                items.field("fTani").setString("本");
                items.field("fTanka").setFloat(1234.5);
                items.field("fGenka").setFloat(987.0);
                items.post();
            }
        }
        tx.commit();

        std::ifstream in(fs::path(ZOLT_SOURCE_DIR) / "printing" / "defaultlayouts" / "itemmaster-list.txt");
        std::ostringstream text;
        text << in.rdbuf();
        layout = (folder_ / "list.rp5").string();
        layouteditor::WriteLayoutRecords(layouteditor::LayoutRecordsFromDescription(text.str()), layout);
    }
    ~ItemMaster() {
        session.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    std::string previewRoot() const { return (folder_ / "preview").string(); }
    std::string file(const char* name) const { return (folder_ / name).string(); }
    const fs::path& folder() const { return folder_; }

    std::unique_ptr<db::Session> session;
    std::string layout;

private:
    fs::path folder_;
};

ItemMaster& master() {
    static ItemMaster m;
    return m;
}

// Runs the list over the whole master with `prepare` on its form.
template <class Prepare>
int runList(ItemMaster& m, bool preview, Prepare prepare) {
    const printing::ItemListTables tables{*m.session,
                                          "ZOLTHIN6",
                                          {m.session.get(), "ZOLTHIN6", "M7HIMST.DB"},
                                          {m.session.get(), "ZOLTHIN6", "M6hink.DB"},
                                          1};
    printing::ItemListRequest request;
    request.LayoutFile = m.layout;
    request.PreviewMode = preview;
    return printing::RunItemMasterList(request, tables, prepare);
}

void BM_Preview(benchmark::State& state) {
    ItemMaster& m = master();
    int pages = 0;
    const auto prepare = [&m, &pages](printing::TFrmQr4& form) {
        bench::PreviewInto(form, m.previewRoot(), pages);
    };
    bench::stamp(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(runList(m, true, prepare));
    }
    state.counters["pages"] = pages;
}

// What a run of the list reads, with bare SQLite on a connection of its own (a run holds none
// from the one before): the master's item count whole and in the code range, the price-kind row,
// every item of the range in code order with the columns the list prints, and each class's row
// when its first item comes. Returns the items read.
std::size_t ReadBareItems(const fs::path& folder) {
    const bench::BareDb db(bench::BareOpen(folder));
    std::size_t bytes = 0;
    double sum = 0;
    bench::BareStatement whole(db.get(), "SELECT count(*) FROM \"M8HINMEI.DB\"");
    bench::BareStatement inRange(db.get(),
                                 "SELECT count(*) FROM \"M8HINMEI.DB\" WHERE \"fCD\" BETWEEN ?1 AND ?2");
    bench::BareStatement kind(db.get(), "SELECT \"fMei\" FROM \"M6hink.DB\" WHERE \"fCD\" = ?1");
    bench::BareStatement items(
        db.get(),
        "SELECT \"fCD\", \"fHinban\", \"fMei\", \"fTani\", \"fTanka\", \"fGenka\", "
        "\"fTeika\", \"fHinsyu\", \"fKake1\", \"fKake2\", \"fKake3\", \"fKake4\", "
        "\"fKake5\", \"fRi1\", \"fRi2\", \"fSetFlg\", \"fImage\", \"fURL\", \"fTiiki\", "
        "\"fExpCD1\", \"fExpCD2\", \"fHokyu\" FROM \"M8HINMEI.DB\" WHERE \"fCD\" BETWEEN "
        "?1 AND ?2 ORDER BY \"fCD\"");
    bench::BareStatement itemClass(db.get(),
                                   "SELECT \"fMei\", \"fHinsyu\" FROM \"M7HIMST.DB\" WHERE \"fCD\" = ?1");
    whole.step();
    bytes += static_cast<std::size_t>(whole.integer(0));
    whole.reset();
    inRange.bind(1, 0).bind(2, 99999);
    inRange.step();
    bytes += static_cast<std::size_t>(inRange.integer(0));
    inRange.reset();
    kind.bind(1, 1);
    while (kind.step()) {
        bytes += kind.text(0).size();
    }
    items.bind(1, 0).bind(2, 99999);
    std::size_t rows = 0;
    std::int64_t lastClass = -1;
    const int columns = sqlite3_column_count(items.handle());
    while (items.step()) {
        ++rows;
        const std::int64_t code = items.integer(0);
        if (code / 1000 != lastClass) {
            lastClass = code / 1000;
            itemClass.bind(1, lastClass);
            while (itemClass.step()) {
                bytes += itemClass.text(0).size() + itemClass.text(1).size();
            }
        }
        for (int c = 1; c < columns; ++c) {
            switch (sqlite3_column_type(items.handle(), c)) {
                case SQLITE_TEXT:
                    bytes += items.text(c).size();
                    break;
                case SQLITE_BLOB:
                    bytes += items.blob(c).size();
                    break;
                default:
                    sum += items.real(c);
                    break;
            }
        }
    }
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(sum);
    return rows;
}

void BM_BarePreview(benchmark::State& state) {
    ItemMaster& m = master();
    bench::BarePages pages;
    print::PreviewStore store(m.previewRoot());
    runList(m, false, [&store, &pages](printing::TFrmQr4& form) {
        bench::TapPreviewInto(form, store, printing::kPreviewDpi, pages);
    });
    fs::create_directories(m.file("floor"));
    const QString folder = QString::fromStdString(m.file("floor"));
    std::size_t rows = 0;
    bench::stamp(state);
    for (auto _ : state) {
        rows = ReadBareItems(m.folder());
        bench::DrawBarePictures(pages, folder);
    }
    if (rows != static_cast<std::size_t>(kClasses * kItemsPerClass)) {
        state.SkipWithError("the floor read another number of items");
    }
    state.counters["pages"] = static_cast<double>(pages.pages.size());
    state.counters["ops"] = static_cast<double>(pages.opCount());
}

BENCHMARK(BM_Preview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePreview)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::UseOffscreenUnlessNamed();
    QGuiApplication app(argc, argv);
    if (!bench::initialize(&argc, argv)) {
        return 1;
    }
    std::printf("item master: %d classes x %d items\n", kClasses, kItemsPerClass);
    std::printf(
        "floor of the item list's reading: the counts, the price kind, the items in code order and each "
        "class's row read with bare SQLite on a connection of its own\n");
    bench::PrintBareFloorLine(
        "the item list's preview",
        "a QPicture per page, written one after another to a page file made for the run");
    master();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double r = reporter.ratio("BM_Preview", "BM_BarePreview");
    if (r > 0) {
        std::printf("item list: BM_Preview / BM_BarePreview = %.2f\n", r);
    }
    benchmark::Shutdown();
    return reporter.exitCode();
}
