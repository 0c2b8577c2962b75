#include "docfiles/recordfile.h"
#include "platform/text/errortext.h"
#include "tests/support/application.h"
#include "tests/support/failingfilecalls.h"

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

// A file cut short while it is read (another workstation saving over it, a medium pulled out) is a
// read error at the first record past what is left: never a record of stale or missing bytes, nor
// an early end that a reader would take for the end of the file. The reader has the file's first
// 64 KiB already; the rest is read as the records are taken, one at a time or all at once.
TEST_F(RecordFileTest, AFileCutShortWhileReadIsAReadErrorNotAnEarlyEnd) {
    constexpr std::size_t kSize = 1000, kRecords = 300;
    std::string bytes;
    for (std::size_t i = 0; i < kRecords; ++i) {
        bytes += std::string(kSize, static_cast<char>('0' + i % 64));
    }
    const auto recordOk = [&bytes](const char* r, std::size_t i) {
        return std::string_view(r, kSize) == std::string_view(bytes).substr(i * kSize, kSize);
    };
    struct Case {
        const char* what;
        std::size_t left;    // bytes the file keeps
        std::size_t before;  // records taken one at a time before the rest is taken at once
        bool putBack;        // the last of them put back first
        std::size_t whole;   // records taken whole before the error
    };
    const Case cases[] = {
        {"cut inside record 151, taken one by one", 150 * kSize + 500, kRecords, false, 150},
        // The 65 records of the first 64 KiB were read at the opening, before the cut.
        {"cut to nothing, taken one by one", 0, kRecords, false, 65},
        {"cut after record 100, the rest at once", 100 * kSize, 1, false, 1},
        {"cut after record 100, the rest at once after a put back", 100 * kSize, 2, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path("cut.dat");
        writeFile(p, bytes);
        docfiles::RecordFileReader in(p, kSize);
        ASSERT_EQ(in.recordCount(), kRecords);
        fs::resize_file(p, c.left);
        std::vector<char> r(kSize);
        std::size_t good = 0;
        try {
            for (; good < c.before && in.next(r.data()); ++good) {
                ASSERT_TRUE(recordOk(r.data(), good)) << "record " << good + 1;
            }
            if (good < c.before) {
                ADD_FAILURE() << "the file ended early, after " << good << " records";
                continue;
            }
            if (c.putBack) {
                in.putBack();
                --good;
            }
            std::vector<char> rest(in.remaining() * kSize);
            in.readAll(rest.data());
            ADD_FAILURE() << "the rest was read whole";
        } catch (const docfiles::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << e.what();
        }
        EXPECT_EQ(good, c.whole);
    }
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

// A file of many records goes to disk in blocks as it is written, before the commit: a disk that
// fills up at any block leaves the target as it was and no work file, and says why; written
// whole, the file holds every record in order.
TEST_F(RecordFileTest, AWriteThatFailsAtAnyBlockOfALargeFileLeavesTheTarget) {
    constexpr std::size_t kSize = 1000, kRecords = 300;
    std::string records;
    for (std::size_t i = 0; i < kRecords; ++i) {
        records += std::string(kSize, static_cast<char>('A' + i % 26));
    }
    const std::string p = path("large.mi6");
    const auto save = [&](const settings::FileCalls& calls) {
        docfiles::ReplacingFileWriter out(p, kSize, calls);
        for (std::size_t i = 0; i < kRecords; ++i) {
            out.write(records.data() + i * kSize);
        }
        out.commit();
    };
    testsupport::FailingFileCalls counting;
    save(counting);
    EXPECT_EQ(docfiles::readWholeFile(p), records);
    EXPECT_TRUE(counting.durable());
    ASSERT_GE(counting.count(), 5 + 3);  // five blocks written, the flush, close, rename, folder flush

    writeFile(p, "good");
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        testsupport::FailingFileCalls calls(n);
        try {
            save(calls);
            ADD_FAILURE() << "told written";
        } catch (const docfiles::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(text::systemErrorText(ENOSPC)), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(docfiles::readWholeFile(p), "good");
        EXPECT_EQ(filesInDir(), 1u);
    }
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
