#include "docfiles/recordfile.h"
#include "tests/support/application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testsupport::FreshTestFolder("docfiles-recordfile-"); }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    static void writeFile(const std::string& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::size_t filesInDir() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    fs::path dir_;
};

TEST_F(RecordFileTest, ReaderCountsWholeRecordsOpensReadOnlyAndPutsBack) {
    const std::string p = path("a.dat");
    writeFile(p, "AAAABBBBCCCCxx");  // two bytes after the last whole record
    fs::permissions(p, fs::perms::owner_read);
    docfiles::RecordFileReader in(p, 4);
    EXPECT_EQ(in.recordCount(), 3u);
    char r[4];
    ASSERT_TRUE(in.next(r));
    EXPECT_EQ(std::string_view(r, 4), "AAAA");
    ASSERT_TRUE(in.next(r));
    in.putBack();
    EXPECT_EQ(in.remaining(), 2u);
    ASSERT_TRUE(in.next(r));
    EXPECT_EQ(std::string_view(r, 4), "BBBB");
    ASSERT_TRUE(in.next(r));
    EXPECT_EQ(std::string_view(r, 4), "CCCC");
    EXPECT_FALSE(in.next(r));

    EXPECT_THROW(docfiles::RecordFileReader(path("missing.dat"), 4), docfiles::FileError);
    EXPECT_THROW(docfiles::RecordFileReader(dir_.string(), 4), docfiles::FileError);
}

TEST_F(RecordFileTest, WriterReplacesTheTargetOnlyOnCommit) {
    const std::string p = path("b.mi6");
    writeFile(p, "good");
    {
        docfiles::ReplacingFileWriter out(p, 3);
        out.write("new");
        out.write("two");
        // Not committed: as when a write fails halfway.
    }
    EXPECT_EQ(docfiles::readWholeFile(p), "good");
    EXPECT_EQ(filesInDir(), 1u);  // no temporary file left behind
    {
        docfiles::ReplacingFileWriter out(p, 3);
        out.write("new");
        out.write("two");
        out.commit();
    }
    EXPECT_EQ(docfiles::readWholeFile(p), "newtwo");
    EXPECT_EQ(filesInDir(), 1u);

    EXPECT_THROW(docfiles::ReplacingFileWriter(path("no/such/folder.mi6"), 3), docfiles::FileError);

    docfiles::copyFileReplacing(p, path("c.dat"));
    EXPECT_EQ(docfiles::readWholeFile(path("c.dat")), "newtwo");
}

// A target name at the folder's limit is written: the work file beside it takes a shorter name,
// cut between characters, never one the folder refuses.
TEST_F(RecordFileTest, TheWorkFileOfANameAtTheLimitFitsTheFolder) {
    std::string stem;
    while (stem.size() + 3 < 251) {
        stem += "見";  // three bytes each: 249
    }
    const std::string name = stem + "xx.mi6";  // 255 bytes
    ASSERT_EQ(name.size(), 255u);
    {
        docfiles::ReplacingFileWriter out((dir_ / name).string(), 3);
        out.write("one");
        out.commit();
    }
    EXPECT_EQ(docfiles::readWholeFile((dir_ / name).string()), "one");
    EXPECT_EQ(filesInDir(), 1u);

    // 244 bytes of room end inside the 82nd character: it is left out whole.
    const std::string work = docfiles::FittedWorkName(".~", name, ".12.0.tmp", dir_.string());
    EXPECT_EQ(work, ".~" + stem.substr(0, 3 * 81) + ".12.0.tmp");
    EXPECT_EQ(docfiles::FittedWorkName("~=", "a.mi6", "", dir_.string()), "~=a.mi6");
}

}  // namespace
