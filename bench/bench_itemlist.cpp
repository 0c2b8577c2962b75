// A preview of the item-master list of a 20,000-item master through the shipped list layout into
// the preview store, against its floor in the same run: the same pages recorded with a bare QPainter
// into a QPicture each, written to a file each (bench/barepages.h).
//
// The master: 20 classes of 1,000 items each.
// - Preview: RunItemMasterList in preview mode over the whole master, every page recorded.
// - BarePreview: the texts, rules and fills of the list's pages, tapped once from a run of the list
//   outside the timing, recorded on as many pages with a bare QPainter.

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

constexpr int kClasses = 20;
constexpr int kItemsPerClass = 1000;

class ItemMaster {
public:
    ItemMaster() {
        folder_ = fs::temp_directory_path() / ("zolt-bench-itemlist-" + std::to_string(getpid()));
        fs::create_directories(folder_ / "preview");
        session = std::make_unique<db::Session>("Session2", std::make_shared<db::Aliases>());
        session->addAlias("ZOLTHIN6", folder_.string() + "/");
        auto database = db::Database::open(folder_);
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
    for (auto _ : state) {
        benchmark::DoNotOptimize(runList(m, true, prepare));
    }
    state.counters["pages"] = pages;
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
    for (auto _ : state) {
        bench::DrawBarePictures(pages, folder);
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
    bench::PrintBareFloorLine("the item list's preview", "a QPicture per page, each written to a file");
    master();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double r = reporter.ratio("BM_Preview", "BM_BarePreview");
    if (r > 0) {
        std::printf("item list: BM_Preview / BM_BarePreview = %.2f\n", r);
    }
    benchmark::Shutdown();
    return 0;
}
