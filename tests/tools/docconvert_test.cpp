#include "tools/docconvert.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "convertfixture.h"
#include "platform/db/errors.h"
#include "tests/support/dosestimatebytes.h"
#include "tests/support/stoppingprogress.h"

// The batch run over folders of old estimate files built in the test.
namespace {

using convert_test::ConvertTest;
using convert_test::joined;
using convert_test::Row;
namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

std::string mi4Bytes() {
    return joined(olderfile_test::fixture(convert_test::mi4Format()));
}

TEST(ConvertChecks, FiveChecksInOrder) {
    const fs::path root = testsupport::FreshTestFolder("convert-checks-");
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    fs::create_directory_symlink(root / "a", root / "link");
    const std::string a = (root / "a").string();
    const std::string b = (root / "b").string();
    struct Case {
        std::string source, target;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"", "", "変換元フォルダを指定してください。"},
        {a, "", "変換先フォルダを指定してください。"},
        {a, a, "変換元と変換先は別のフォルダを指定してください。"},
        {a, a + "/", "変換元と変換先は別のフォルダを指定してください。"},
        {a + "/", (root / "b" / ".." / "a").string(), "変換元と変換先は別のフォルダを指定してください。"},
        {(root / "link").string(), a, "変換元と変換先は別のフォルダを指定してください。"},
        {a + "x", b, "変換元フォルダが見つかりません。\r\n" + a + "x"},
        {a, b + "x/", "変換先フォルダが見つかりません。\r\n" + b + "x/"},
        {a + "/", b, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " | " + c.target);
        EXPECT_EQ(tools::CheckFolders(c.source, c.target), c.message);
    }
    EXPECT_EQ(tools::RunFolder(a + "/"), a);
    fs::remove_all(root);
}

TEST(ConvertChecks, SummaryLinesOnlyForCountersAboveZero) {
    tools::ConvertCounts counts;
    EXPECT_EQ(tools::SummaryLines(counts), (Lines{"読込件数= 0 件  変換件数= 0 件"}));
    counts.FReadCount = 12;
    counts.FConvCount = 4;
    counts.FErrCount = 2;
    counts.FDosCount = 1;
    counts.FVer2Count = 1;
    counts.FVer5Count = 2;
    EXPECT_EQ(tools::SummaryLines(counts), (Lines{"読込件数= 12 件  変換件数= 4 件", "エラー件数= 2 件",
                                                  "DOS= 1 件", "Ver.2= 1 件", "Ver.5= 2 件"}));
}

TEST_F(ConvertTest, EmptyFolderLogsThreeLines) {
    EXPECT_TRUE(run());
    EXPECT_EQ(log, (Lines{"処理開始", "処理終了", "読込件数= 0 件  変換件数= 0 件"}));
    EXPECT_TRUE(targetNames().empty());
}

// Other kinds are counted only; names starting with "." and sub-folders are not even counted;
// 500 bytes is refused by its size, 501 reaches the reader.
TEST_F(ConvertTest, WhatTheWalkCountsAndRefuses) {
    writeBytes(src("notes.txt"), "x");
    writeBytes(src(".hidden.mi4"), mi4Bytes());
    fs::create_directories(src("sub"));
    writeBytes(src("sub/inner.mi4"), mi4Bytes());
    writeBytes(src("small.mi4"), std::string(500, 'x'));
    writeBytes(src("ragged.mi4"), std::string(501, 'x'));

    EXPECT_TRUE(run());
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[1].rfind("エラー：[読込失敗] ragged.mi4", 0), 0u) << log[1];
    EXPECT_EQ(log[2], "エラー：[サイズ0バイト] small.mi4");
    EXPECT_EQ(log[5], "エラー件数= 2 件");
    EXPECT_EQ(log[4], "読込件数= 3 件  変換件数= 0 件");
    EXPECT_TRUE(targetNames().empty());
}

// A name in capitals keeps them; the extension is ".mi6"; the source stays as it was; the file
// reads back; the log names each file in name order.
TEST_F(ConvertTest, ConvertsEachFormatUnderItsOwnName) {
    const std::string mi5 = joined(olderfile_test::fixture(convert_test::mi5Format()));
    const std::string mi3 = joined(olderfile_test::fixture(convert_test::mi3Format()));
    const std::string dos = dosEstimateBytes();
    writeBytes(src("A.MI5"), mi5);
    writeBytes(src("b.mi3"), mi3);
    writeBytes(src("c.Mv4"), dos);
    writeBytes(src("見積.mi4"), mi4Bytes());

    EXPECT_TRUE(run());
    EXPECT_EQ(log, (Lines{"処理開始", "A.MI5", "b.mi3", "c.Mv4", "見積.mi4", "処理終了",
                          "読込件数= 4 件  変換件数= 4 件", "DOS= 1 件", "Ver.3= 1 件", "Ver.4= 1 件",
                          "Ver.5= 1 件"}));
    EXPECT_EQ(targetNames(), (Lines{"A.mi6", "b.mi6", "c.mi6", "見積.mi6"}));
    EXPECT_EQ(readBytes(src("A.MI5")), mi5);
    EXPECT_EQ(readBytes(src("c.Mv4")), dos);

    readBack(dst("見積.mi6"));
    const Row h = header("FrmMisBack");
    EXPECT_EQ(h.at("fKMei"), db::Value("本社改修工事"));
    EXPECT_EQ(h.at("fTanKu"), db::Value("1"));
    EXPECT_EQ(rowsOf("M8MEISAI.DB", "FrmMisBack").size(), 4u);
    EXPECT_EQ(rowsOf("M8KBN.DB", "FrmMisBack").size(), 3u);
    // The file's 18 columns of pattern 1; pattern 2, without a pattern file, the 15 designed ones.
    EXPECT_EQ(rowsOf("M7Grid.DB", "FrmMisBack").size(), 18u + 15u);
}

// A DOS file with item marks 253 to 255 and groups without lines, the last one too, converts
// whole into one .mi6: every item with the totals its link line gives, every line.
TEST_F(ConvertTest, ADosFileWithEveryItemMarkConvertsWhole) {
    writeBytes(src("marked.mv4"), joined(dosMarkedRecords()));
    EXPECT_TRUE(run());
    EXPECT_EQ(log,
              (Lines{"処理開始", "marked.mv4", "処理終了", "読込件数= 1 件  変換件数= 1 件", "DOS= 1 件"}));
    ASSERT_EQ(targetNames(), (Lines{"marked.mi6"}));

    docfiles::FileDamage damage;
    ASSERT_EQ(docfiles::ReadMi6File(dst("marked.mi6"), tables(), "FrmMisBack", {.damage = &damage}), 600);
    EXPECT_EQ(damage.findings, Lines{});
    const auto items = rowsOf("M8KBN.DB", "FrmMisBack");
    ASSERT_EQ(items.size(), 4u);
    // Item 1: 5000 and 4000 for 2; item 2: 1000 for 4; item 3: 300 for 1 (rounded half up).
    const double tKin[] = {0, 2500, 250, 300};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].at("fKouNo"), db::Value(static_cast<int>(i)));
        EXPECT_EQ(items[i].at("fTKin").toDouble(), tKin[i]) << i;
    }
    EXPECT_EQ(items[1].at("fTGen").toDouble(), 2000);
    EXPECT_EQ(items[3].at("fOKouNo"), db::Value(1));
    EXPECT_EQ(rowsOf("M8MEISAI.DB", "FrmMisBack").size(), 8u);
}

TEST_F(ConvertTest, AShiftJisNameIsWrittenInUtf8) {
    writeBytes(src(text::toSjis("見積") + ".mi4"), mi4Bytes());
    EXPECT_TRUE(run());
    EXPECT_EQ(log.at(1), "見積.mi4");
    EXPECT_EQ(targetNames(), (Lines{"見積.mi6"}));
}

TEST_F(ConvertTest, TakenNamesGetTheNextFreeNumber) {
    writeBytes(dst("a.mi6"), "mine");
    writeBytes(dst("a(1).mi6"), "mine too");
    writeBytes(src("a.mi4"), mi4Bytes());
    EXPECT_TRUE(run());
    EXPECT_EQ(targetNames(), (Lines{"a(1).mi6", "a(2).mi6", "a.mi6"}));
    EXPECT_EQ(readBytes(dst("a.mi6")), "mine");
    EXPECT_TRUE(errors.empty());

    std::string name = dst("x.mi6");
    EXPECT_FALSE(tools::ChooseFreeName(name));
    EXPECT_EQ(name, dst("x.mi6"));
}

// Names at the file system's limit: a second run into the same folder numbers them within the
// limit, and no work file stays in the target folder.
TEST_F(ConvertTest, NumberedNamesAtTheFileSystemLimitAreShortened) {
    const std::vector<std::pair<std::size_t, char>> names = {{253, 'b'}, {254, 'c'}, {255, 'd'}};
    for (const auto& [length, letter] : names) {
        writeBytes(src(std::string(length - 4, letter) + ".mi4"), mi4Bytes());
    }
    EXPECT_TRUE(run());
    EXPECT_TRUE(run());
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    Lines expected;
    for (const auto& [length, letter] : names) {
        expected.push_back(std::string(length - 4, letter) + ".mi6");
        expected.push_back(std::string(248, letter) + "(1).mi6");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(targetNames(), expected);
}

TEST_F(ConvertTest, AllNumbersTakenIsAWriteErrorThatDoesNotStopTheRun) {
    writeBytes(dst("a.mi6"), "");
    for (int n = 1; n <= 999; ++n) {
        writeBytes(dst("a(" + std::to_string(n) + ").mi6"), "");
    }
    writeBytes(src("a.mi4"), mi4Bytes());
    writeBytes(src("b.mi4"), mi4Bytes());
    std::string name = dst("a.mi6");
    EXPECT_TRUE(tools::ChooseFreeName(name));
    EXPECT_EQ(name, dst("a.mi6"));

    EXPECT_TRUE(run());
    EXPECT_EQ(errors, (Lines{"出力先にファイル名が同じファイルが複数保存します。\r\na.mi6"}));
    EXPECT_EQ(beeps, (std::vector<bool>{false}));
    // The document not written is no converted one: it counts as an error.
    EXPECT_EQ(log, (Lines{"処理開始", "a.mi4", "エラー：[書込み失敗] a.mi6", "b.mi4", "処理終了",
                          "読込件数= 2 件  変換件数= 1 件", "エラー件数= 1 件", "Ver.4= 1 件"}));
    EXPECT_TRUE(fs::exists(dst("b.mi6")));
    EXPECT_FALSE(fs::exists(dst("~=a.mi6")));
}

TEST_F(ConvertTest, ModificationTimeIsCopiedOnlyWhenAsked) {
    writeBytes(src("a.mi4"), mi4Bytes());
    const struct timespec old[2] = {{0, UTIME_NOW}, {978307200, 0}};  // 2001-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, src("a.mi4").c_str(), old, 0), 0);
    const auto modified = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0);
        return st.st_mtim.tv_sec;
    };
    EXPECT_TRUE(run(true));
    EXPECT_EQ(modified(dst("a.mi6")), 978307200);
    EXPECT_TRUE(run(false));
    EXPECT_GT(modified(dst("a(1).mi6")), 978307200 + 86400);
}

// A damaged file, a file of a version the system cannot use and a tree that links an item into
// itself each get their line and count as errors; the files after them convert.
TEST_F(ConvertTest, DocumentsThatCannotBeConvertedAreLoggedAndPassedOver) {
    auto twoCovers = olderfile_test::fixture(convert_test::mi4Format());
    twoCovers.insert(twoCovers.begin() + 1, twoCovers[0]);
    writeBytes(src("a.mi4"), joined(twoCovers));

    auto otherVersion = olderfile_test::fixture(convert_test::mi4Format());
    convert_test::put16(otherVersion[convert_test::kTotals], convert_test::mi4Format().versionAt, 2);
    writeBytes(src("b.mi4"), joined(otherVersion));

    // Item 1 gets a line that links item 1, after the lines of item 0 as the writers order them.
    auto cycle = olderfile_test::fixture(convert_test::mi4Format());
    std::string loop = cycle[3];
    convert_test::put16(loop, 1, 1);
    convert_test::put16(loop, 3, 1);
    convert_test::put32(loop, 5, 1);
    cycle.insert(cycle.begin() + 7, loop);
    writeBytes(src("c.mi4"), joined(cycle));

    writeBytes(src("d.mi4"), mi4Bytes());

    // Cut inside the totals record that carries the version, and a file without the header.
    const auto mi5 = olderfile_test::fixture(olderfile_test::kFormats[0]);
    writeBytes(src("e.mi5"), mi5[0] + mi5[1] + mi5[2].substr(0, 300));
    auto headless = olderfile_test::fixture(convert_test::mi4Format());
    headless.erase(headless.begin());
    writeBytes(src("f.mi4"), joined(headless));

    EXPECT_TRUE(run());
    ASSERT_EQ(log.size(), 11u);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(
            log[i].rfind(std::string("エラー：[読込失敗] ") + static_cast<char>('a' + i - 1) + ".mi4  ", 0),
            0u)
            << log[i];
    }
    // The item loop is named by the file, as the program's open names it.
    EXPECT_NE(log[3].find("見積 c.mi4 の工事項目"), std::string::npos) << log[3];
    EXPECT_EQ(log[4], "d.mi4");
    EXPECT_EQ(log[5],
              "エラー：[読込失敗] e.mi5  ファイルが途中で切れています（最後のレコードが欠けています）／"
              "見積書の合計とバージョンのレコードがありません");
    // Without its cover record at the start the file is no estimate file.
    EXPECT_EQ(log[6], "エラー：[読込失敗] f.mi4  見積ｿﾞﾙﾃのﾌｧｲﾙではありません");
    EXPECT_EQ(log[8], "読込件数= 6 件  変換件数= 1 件");
    EXPECT_EQ(log[9], "エラー件数= 5 件");
    EXPECT_EQ(log[10], "Ver.4= 1 件");
    EXPECT_EQ(targetNames(), (Lines{"d.mi6"}));
}

// Files cut at a record boundary, in each format, and bytes that are no estimate file: each is an
// error that names the file and what is missing, counted, and nothing is written for it.
TEST_F(ConvertTest, CutOrForeignFilesAreErrorsThatWriteNothing) {
    const auto mi5 = olderfile_test::fixture(convert_test::mi5Format());
    writeBytes(src("a.mi5"), joined({mi5.begin(), mi5.begin() + 6}));  // header and three lines
    const auto mi3 = olderfile_test::fixture(convert_test::mi3Format());
    writeBytes(src("b.mi3"), joined({mi3.begin(), mi3.begin() + 2}));
    std::string text;
    while (text.size() < 1000) {
        text += "not an estimate\n";
    }
    writeBytes(src("c.mi3"), text);
    const auto dos = dosEstimateRecords();
    writeBytes(src("d.mv4"), joined({dos.begin(), dos.begin() + 6}));  // item 3's record never came
    writeBytes(src("e.mi4"), mi4Bytes());

    EXPECT_TRUE(run());
    EXPECT_EQ(log, (Lines{"処理開始", "エラー：[読込失敗] a.mi5  工事項目 1 のレコードがありません",
                          "エラー：[読込失敗] b.mi3  見積書の合計とバージョンのレコードがありません",
                          "エラー：[読込失敗] c.mi3  見積ｿﾞﾙﾃのﾌｧｲﾙではありません",
                          "エラー：[読込失敗] d.mv4  工事項目 3 のレコードがありません", "e.mi4", "処理終了",
                          "読込件数= 5 件  変換件数= 1 件", "エラー件数= 4 件", "Ver.4= 1 件"}));
    EXPECT_EQ(targetNames(), (Lines{"e.mi6"}));
}

// A name near the file system's limit converts: the work files beside the target stay within the
// limit too. A target that cannot be written is this file's error line, and the run goes on.
TEST_F(ConvertTest, LongNamesConvertAndAFailedWriteDoesNotEndTheRun) {
    std::string stem;
    for (int n = 0; n < 83; ++n) {
        stem += "見";  // 249 bytes; with ".mi4" 253
    }
    writeBytes(src(stem + ".mi4"), mi4Bytes());
    writeBytes(src("a.mi4"), mi4Bytes());
    writeBytes(src("b.mi4"), mi4Bytes());
    fs::create_directory(dst("a.mi6"));  // neither the work file nor the target can take its name
    fs::create_directory(dst("~=a(1).mi6"));

    EXPECT_TRUE(run());
    ASSERT_EQ(log.size(), 9u) << testing::PrintToString(log);
    EXPECT_EQ(log[1], "a.mi4");
    EXPECT_TRUE(log[2].starts_with("エラー：[書込み失敗] a(1).mi6  ")) << log[2];
    EXPECT_EQ(log[3], "b.mi4");
    EXPECT_EQ(log[4], stem + ".mi4");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("ファイルの保存に失敗しました。\r\n")) << errors[0];
    EXPECT_EQ(targetNames(), (Lines{"a.mi6", "b.mi6", "~=a(1).mi6", stem + ".mi6"}));
    EXPECT_TRUE(fs::is_regular_file(dst(stem + ".mi6")));
}

// A version-5 file whose terms record was retyped as a second totals record is damaged: an error
// that names what is wrong, never a conversion that fails at its save.
TEST_F(ConvertTest, ATermsRecordRetypedAsTotalsIsARefusal) {
    auto mi5 = olderfile_test::fixture(convert_test::mi5Format());
    mi5[1][0] = 2;
    writeBytes(src("a.mi5"), joined(mi5));
    EXPECT_TRUE(run());
    EXPECT_EQ(
        log,
        (Lines{"処理開始",
               "エラー：[読込失敗] a.mi5  見積書のヘッダの2番目のレコード（表題と税の設定）がありません／"
               "ファイルの 3 番目のレコードが重複しています（見積書の合計とバージョン）／"
               "見積書のバージョン（0）はこのプログラムでは読めません",
               "処理終了", "読込件数= 1 件  変換件数= 0 件", "エラー件数= 1 件"}));
    EXPECT_TRUE(targetNames().empty());
}

TEST_F(ConvertTest, StopRequestEndsTheWalkBeforeTheNextFile) {
    writeBytes(src("a.mi4"), mi4Bytes());
    writeBytes(src("b.mi4"), mi4Bytes());
    stopAfter = 2;  // once "処理開始" and the first file are logged
    EXPECT_FALSE(run());
    EXPECT_EQ(log, (Lines{"処理開始", "a.mi4"}));
    EXPECT_EQ(targetNames(), (Lines{"a.mi6"}));
}

// The progress counts the files of the folder as each is finished; a stop there ends the walk
// before the next file, the log naming what was converted up to it.
TEST_F(ConvertTest, AStopOnTheProgressEndsTheWalkAndLogsThePartDone) {
    for (const char* name : {"a.mi4", "b.mi4", "c.mi4"}) {
        writeBytes(src(name), mi4Bytes());
    }
    {
        testsupport::StoppingProgress counting;
        progress = &counting;
        EXPECT_TRUE(run());
        EXPECT_EQ(counting.begun, "文書を変換しています 3 ファイル");
        EXPECT_EQ(counting.counts, (std::vector<std::size_t>{1, 2, 3}));
        EXPECT_TRUE(counting.ended);
    }
    fs::remove_all(target());
    fs::create_directories(target());
    log.clear();
    testsupport::StoppingProgress stopping(1);
    progress = &stopping;
    EXPECT_FALSE(run());
    progress = nullptr;
    EXPECT_EQ(targetNames(), (Lines{"a.mi6"}));
    Lines expected{"処理開始", "a.mi4",
                   "変換を中止しました（1 / 3 ファイル）。それまでに変換したファイルは変換先にあります。"};
    for (const std::string& line : tools::SummaryLines(counts)) {
        expected.push_back(line);
    }
    EXPECT_EQ(log, expected);
    EXPECT_EQ(expected.at(3), "読込件数= 1 件  変換件数= 1 件");
    EXPECT_TRUE(stopping.ended);
}

// Every run opens the tables itself: a run whose work tables are gone ends with the table's
// error, and the next run works again.
TEST_F(ConvertTest, AFailingWorkTableEndsTheRunAndTheNextRunStartsAfresh) {
    writeBytes(src("a.mi4"), mi4Bytes());
    session_->modifyAlias(tools::kConverterAlias, (root_ / "files").string() + "/");
    EXPECT_THROW(run(), db::Error);
    session_->modifyAlias(tools::kConverterAlias, workFolder());
    EXPECT_TRUE(run());
    EXPECT_EQ(targetNames(), (Lines{"a.mi6"}));
}

}  // namespace
