/*
 * Makes the starting inputs of the fuzz entries as plain byte strings. seedsFor matches the
 * entry's name and returns what the helpers above it build: older files from the test fixtures,
 * report layouts, painted pictures, an old table, or text turned into Shift-JIS. Some entries take
 * a leading byte ahead of the file itself, and the helper or the branch adds it here. The replay
 * test runs each seed whole and then its first half.
 */
#include "tests/fuzz/seeds.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "layoutfile/layoutdescription.h"
#include "platform/text/cp932.h"
#include "tests/support/dosestimatebytes.h"
#include "tests/support/estimatefilebytes.h"
#include "tests/support/olderfilebytes.h"
#include "tests/support/oldtablebytes.h"
#include "tests/support/picturefiles.h"

namespace fuzzseeds {
namespace {

namespace fs = std::filesystem;
using olderfile_test::joined;
using olderfile_test::Kind;

// Takes the first format in kFormats of this kind. A kind without one gives an empty string, which
// seedsFor would still pass on as a seed.
std::string olderFile(Kind kind) {
    for (const olderfile_test::Format& f : olderfile_test::kFormats) {
        if (f.kind == kind) {
            return joined(olderfile_test::fixture(f));
        }
    }
    return {};
}

// The shipped report layouts the printing tests print through, as the files written from their
// descriptions.
std::vector<std::string> layoutFiles() {
    std::vector<std::string> files;
    // The path climbs two levels from the fixtures folder. directory_iterator throws if the folder
    // is missing.
    const fs::path folder = fs::path(ZOLT_TEST_FIXTURES) / ".." / ".." / "printing" / "defaultlayouts";
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string description{std::istreambuf_iterator<char>(in), {}};
        std::string bytes;
        // A layout file is its records end to end, with nothing between them.
        for (const std::string& record : layouteditor::LayoutRecordsFromDescription(description)) {
            bytes += record;
        }
        files.push_back(bytes);
    }
    return files;
}

std::string jpeg() {
    QImage image(QSize(24, 16), QImage::Format_RGB32);
    QPainter painter(&image);
    // A new QImage holds uninitialised pixels, so the fill has to cover the whole rectangle for
    // the seed to be the same on each run.
    painter.fillRect(image.rect(), QLinearGradient(0, 0, 24, 16));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes.toStdString();
}

std::string bmp() {
    std::string b = testsupport::BmpHeaderOnly(2, 2);
    b += std::string(16, '\x7f');  // two rows of two pixels, each row padded to four bytes
    return b;
}

std::string oldTable() {
    using namespace oldtablebytes;
    Table t;
    t.fields = {{"fCD", kShort, 2}, {"fMei", kAlpha, 20}, {"fTanka", kMoney, 8}, {"fDay", kDate, 4}};
    // Each record's values follow the order and widths of the fields above: 2 + 20 + 8 + 4 bytes.
    t.records = {int16(1) + alpha(text::toSjis("ボルト"), 20) + real(120) + date(2001, 2, 3),
                 int16(2) + alpha(text::toSjis("ナット"), 20) + real(35.5) + date(1999, 12, 31)};
    const std::string table = t.build();
    // The entry's first byte: the table file's length in 256-byte blocks; no blob file.
    return std::string(1, static_cast<char>(table.size() / 256)) + table;
}

// A DOS item file: 64-byte item slots, four to a 256-byte record: a name, a unit and a price.
std::string dosItems() {
    std::string records(256 * 2, '\0');
    const std::string name = text::toSjis("異形鉄筋");
    // Each replace overwrites as many bytes as it writes, so the later offsets hold and the size
    // stays 512. Offset 256 is the first slot of the second record.
    records.replace(0, name.size(), name);
    records.replace(36, 1, "m");
    records.replace(256, 7, "D10-123");
    return records;
}

std::string prefixed(char first, const std::string& bytes) {
    return std::string(1, first) + bytes;
}

}  // namespace

std::vector<std::string> seedsFor(std::string_view entry) {
    // These four are built on every call, whatever the entry.
    const std::string mi6 = join(smallEstimate());
    const std::string mi5 = olderFile(Kind::Mi5);
    const std::string mi4 = olderFile(Kind::Mi4);
    const std::string mi3 = olderFile(Kind::Mi3);
    if (entry == "estimate_mi6") {
        return {mi6};
    }
    if (entry == "estimate_mi5") {
        return {mi5};
    }
    if (entry == "estimate_mi4") {
        return {mi4};
    }
    if (entry == "estimate_mi3") {
        return {mi3, olderFile(Kind::Zlt)};
    }
    if (entry == "estimate_dos") {
        return {dosEstimateBytes(), joined(dosMarkedRecords())};
    }
    if (entry == "estimate_list") {
        // The openings of three files: 1576, 1172 and 692 bytes, or the whole file where it is
        // shorter.
        return {mi6.substr(0, 2 * 788), mi5.substr(0, 2 * 586), mi3.substr(0, 2 * 346)};
    }
    if (entry == "layout_records" || entry == "report_layout" || entry == "editor_layout") {
        std::vector<std::string> seeds;
        for (const std::string& file : layoutFiles()) {
            seeds.push_back(prefixed('\0', file));
        }
        return seeds;
    }
    if (entry == "item_text") {
        // The same kind of rows split by commas, by tabs and by fixed columns. The columns count
        // Shift-JIS bytes: ボルト is 6 bytes, and 14 spaces fill it to 20.
        return {
            text::toSjis("1001,\"ボルト\",120,本\r\n1002,\"ナット\",35,個\r\n"),
            text::toSjis("1001\tボルト\t120\t本\n"),
            text::toSjis("1001ボルト              120     本  \r\n1002ナット              35      個  \r\n")};
    }
    if (entry == "price_file") {
        return {
            text::toSjis("0101010001,異形鉄筋,D10,t,1,e,f,500\r\n0101010002,異形鉄筋,D13,t,1,e,f,520\r\n")};
    }
    if (entry == "settings_file") {
        return {text::toSjis(
            "[Path]\r\nRepDir=/home/user/rep/\r\nWorkDir=/home/user/work/\r\n[Option]\r\nTax=10\r\n"
            "; 注釈\r\n[会社]\r\n名前=テスト建設\r\n")};
    }
    if (entry == "comma_text") {
        // Covers a comma, a doubled quote and a line break inside quotes.
        return {text::toSjis("\"a,b\",\"c\"\"d\",e\r\n1,2,3\r\n\"改行\r\n入り\",x\r\n")};
    }
    if (entry == "old_table") {
        return {oldTable()};
    }
    if (entry == "dos_masters") {
        return {dosItems()};
    }
    if (entry == "picture") {
        return {prefixed('\0', jpeg()), prefixed('\1', bmp())};
    }
    // An unknown name gets no seeds, which the replay test reports as a failure, so a new entry
    // needs its own branch.
    return {};
}

}  // namespace fuzzseeds
