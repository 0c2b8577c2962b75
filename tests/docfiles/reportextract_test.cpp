/*
 * Tests how report layouts embedded in a document file are found and written out. The helpers
 * build the input in memory: chunkRecord makes one fixed-size record, and repRun chains as many as
 * a report's bytes need. walkEmbeddedReports turns those bytes into a list of names, contents and
 * damage marks; extractReports takes that list and asks its hooks which items to write and where.
 * Bad names and damaged items therefore still appear in the list and are refused only at
 * extraction.
 */
#include "docfiles/reportextract.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/application.h"
#include "tests/support/recordbytes.h"

// Embedded report layouts walked out of chunk records laid out from the record tables, and
// written back out only under plain names inside the chosen folder.
namespace {

namespace fs = std::filesystem;

// A chunk record (type 8) of `size` bytes: tag at 1, total size at 5, 451 data bytes at 9.
std::string chunkRecord(std::size_t size, const char* tag, std::int32_t total, std::string_view data) {
    // With full data, size has to be 460 or more, since the data area ends at 9 + 451; otherwise
    // the last copy would run past the string.
    std::string r(size, '\0');
    r[0] = 8;
    std::memcpy(&r[1], tag, std::strlen(tag));
    std::memcpy(&r[5], &total, 4);
    std::memcpy(&r[9], data.data(), std::min<std::size_t>(data.size(), 451));
    return r;
}

// The "rep" run of one file as a writer lays it out.
std::string repRun(std::size_t size, std::string_view nameSjis, std::string_view content,
                   std::optional<std::int32_t> stated = std::nullopt) {
    // A stated size replaces the true one in every record of the run, which lets a test build a
    // header that contradicts its content.
    const std::int32_t total = stated.value_or(static_cast<std::int32_t>(content.size()));
    // The first chunk also holds the length byte and the name, so 451 - 1 - 12 = 438 content bytes
    // fit after a 12-byte name. A name over 450 bytes would make the subtraction wrap.
    const std::size_t head = std::min(content.size(), 450 - nameSjis.size());
    std::string first = std::string(1, static_cast<char>(nameSjis.size())) + std::string(nameSjis) +
                        std::string(content.substr(0, head));
    std::string out = chunkRecord(size, "rep", total, first);
    for (std::size_t at = head; at < content.size(); at += 451) {
        out += chunkRecord(size, "rep", total, content.substr(at, 451));
    }
    return out;
}

std::string contentOf(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        // The pattern repeats every 50 bytes and 451 is not a multiple of 50, so chunks joined in
        // the wrong order would show. From 'a' it also passes 127 (97 + 49 = 146), giving bytes
        // outside ASCII.
        s[i] = static_cast<char>(seed + i % 50);
    }
    return s;
}

TEST(EmbeddedReports, RecordSizeFollowsTheExtensionInAnyCase) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"a.mi6", 788}, {"a.MI6", 788}, {"a.mi5", 586}, {"a.Mi4", 586}, {"a.mi3", 0},
        {"a.zlv", 0},   {"a.zlt", 0},   {"a.mv4", 0},   {"a", 0},       {"", 0},
    };
    for (const auto& [path, size] : cases) {
        EXPECT_EQ(docfiles::embeddedReportRecordSize(path), size) << path;
    }
}

TEST(EmbeddedReports, WalkListsEachFileWithItsBytes) {
    for (std::size_t size : {std::size_t{788}, std::size_t{586}}) {
        SCOPED_TRACE(size);
        const std::string big = contentOf(1000, 'a');   // 438 / 451 / 111 after a 12-byte name
        const std::string small = contentOf(400, 'A');  // one chunk
        std::string file = chunkRecord(size, "jpg", 10, "0123456789");
        file += repRun(size, "Layout01.rp5", big);
        // Byte 0 becomes 3 instead of 8, so the walk has to step over a record that is not a
        // chunk.
        file += std::string(size, '\0').replace(0, 1, 1, '\3');  // a line record in between
        file += repRun(size, sjis("表紙.rp5"), small);
        file += chunkRecord(size, "ren", 0, "001x\r\n");
        file += std::string(size / 2, 'x');  // a partial record at the end is never read

        const auto reports = docfiles::walkEmbeddedReports(file, size);
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].name, "Layout01.rp5");
        EXPECT_EQ(reports[0].content, big);
        EXPECT_FALSE(reports[0].damaged);
        // The name was stored in Shift JIS and comes back in UTF-8, while the content is returned
        // byte for byte.
        EXPECT_EQ(reports[1].name, "表紙.rp5");
        EXPECT_EQ(reports[1].content, small);
        EXPECT_FALSE(reports[1].damaged);
    }
}

TEST(EmbeddedReports, DamagedRunsAreMarked) {
    // A run cut short by the end of the file, and a negative size.
    std::string cut = repRun(788, "a.rp5", contentOf(1000, 'a'));
    // Keeps two of three records: 445 + 451 = 896 of the 1000 bytes stated.
    cut.resize(2 * 788);
    auto reports = docfiles::walkEmbeddedReports(cut, 788);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].damaged);

    reports =
        docfiles::walkEmbeddedReports(repRun(788, "b.rp5", "abc", -5) + repRun(788, "c.rp5", "xyz"), 788);
    // The damage stays with its own run: the next "rep" record starts a new item.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].damaged);
    EXPECT_FALSE(reports[1].damaged);
    EXPECT_EQ(reports[1].content, "xyz");

    // n = 255: the longest name leaves 195 bytes in the first chunk.
    const std::string longName(255, 'n');
    // The length byte is 0xFF here, so it has to be read as unsigned; as a signed char it would be
    // -1.
    reports = docfiles::walkEmbeddedReports(repRun(788, longName, contentOf(600, 'a')), 788);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].content, contentOf(600, 'a'));
}

class ExtractReports : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::FreshTestFolder("extract-");
        // Reports go one level below root_, so a file written through ../x.rp5 would land where
        // the recursive count sees it and TearDown removes it.
        fs::create_directories(root_ / "out");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string folder() const { return (root_ / "out").string(); }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path root_;
};

TEST_F(ExtractReports, OnlyPlainNamesInsideTheFolderAreWritten) {
    // Only two of the seven names are plain. The second Shift JIS byte of 表 is 0x5C, the code of a
    // backslash, so separators have to be looked for in characters, not raw bytes; 0x81 followed
    // by a dot is no valid character.
    std::string file;
    for (const std::string& name :
         {std::string("../x.rp5"), std::string("a\\b.rp5"), std::string("a/b.rp5"), std::string(""),
          sjis("表.rp5"), std::string("\x81.rp5", 5), std::string("ok.rp5")}) {
        file += repRun(788, name, "content of " + name);
    }
    const auto reports = docfiles::walkEmbeddedReports(file, 788);
    ASSERT_EQ(reports.size(), 7u);
    std::vector<std::string> messages;
    // The hooks say, in order, whether to take a name, which path to write to, and where messages
    // go. The second would join ../x.rp5 to the folder as it stands, so the refusal has to come
    // from extractReports.
    const docfiles::ExtractHooks hooks{
        [](const std::string&) { return true; },
        [this](const std::string& name) { return std::optional<std::string>(folder() + "/" + name); },
        [&messages](const std::string& text) { messages.push_back(text); }};
    const auto written = docfiles::extractReports(reports, hooks);
    EXPECT_EQ(written, (std::vector<std::string>{folder() + "/表.rp5", folder() + "/ok.rp5"}));
    EXPECT_EQ(messages.size(), 5u);
    EXPECT_EQ(read(fs::path(folder()) / "表.rp5"), "content of " + sjis("表.rp5"));
    std::size_t inRoot = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        inRoot += entry.is_regular_file();
    }
    EXPECT_EQ(inRoot, 2u);  // nothing outside the folder, no scratch file left
}

TEST_F(ExtractReports, DeclinedAndUncheckedFilesAreSkippedAlone) {
    const std::string file = repRun(586, "one.rp5", contentOf(900, 'a')) + repRun(586, "two.rp5", "2") +
                             repRun(586, "one.rp5", "second of that name") + repRun(586, "three.rp5", "3");
    const auto reports = docfiles::walkEmbeddedReports(file, 586);
    ASSERT_EQ(reports.size(), 4u);
    // "two" is unchecked; both "one" follow the first item's mark; the user declines the first
    // "one" (already there) and takes the rest.
    std::ofstream(fs::path(folder()) / "one.rp5") << "old";
    int asked = 0;
    // Leaving out an unchecked or declined file is silent: any message fails the test.
    const docfiles::ExtractHooks hooks{[](const std::string& name) { return name != "two.rp5"; },
                                       [&](const std::string& name) -> std::optional<std::string> {
                                           // The count grows only for one.rp5, because && stops at
                                           // other names: the first request is declined at 0, the
                                           // second accepted at 1.
                                           if (name == "one.rp5" && asked++ == 0) {
                                               return std::nullopt;
                                           }
                                           return folder() + "/" + name;
                                       },
                                       [](const std::string& text) { ADD_FAILURE() << text; }};
    docfiles::extractReports(reports, hooks);
    EXPECT_EQ(read(fs::path(folder()) / "one.rp5"), "second of that name");
    EXPECT_EQ(read(fs::path(folder()) / "three.rp5"), "3");
    EXPECT_FALSE(fs::exists(fs::path(folder()) / "two.rp5"));

    // A damaged file is reported and not written.
    std::string cut = repRun(586, "cut.rp5", contentOf(1000, 'a'));
    cut.resize(586);
    std::vector<std::string> messages;
    // These hooks accept everything, so only the damage mark can keep cut.rp5 from being written;
    // its single record holds 443 of 1000 bytes.
    const docfiles::ExtractHooks all{
        [](const std::string&) { return true; },
        [this](const std::string& name) { return std::optional<std::string>(folder() + "/" + name); },
        [&messages](const std::string& text) { messages.push_back(text); }};
    EXPECT_TRUE(docfiles::extractReports(docfiles::walkEmbeddedReports(cut, 586), all).empty());
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(fs::exists(fs::path(folder()) / "cut.rp5"));
}

}  // namespace
