#include "platform/settings/safefile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/text/errortext.h"
#include "tests/support/failingfilecalls.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

std::size_t filesIn(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

// Every call of a settings file's write made to fail in turn, on a full disk and on a failing
// device: the file is the old one or the new one whole, no work file stays behind, a failure is
// told with its reason in words, and a write told done is on disk.
TEST(ReplaceFileFailures, EveryFailingCallLeavesTheOldFileOrTheNewOneWhole) {
    const std::string before = "[Path]\r\nRepDir=/old/\r\n";
    // Longer than one write of the disk that fills up midway.
    const std::string after = "[Path]\r\nRepDir=/new/\r\n" + std::string(40000, 'x') + "\r\n";
    for (const int err : {ENOSPC, EIO}) {
        SCOPED_TRACE(err);
        TempDir dir;
        const fs::path path = dir / "ze80.ini";
        testsupport::FailingFileCalls counting;
        settings::replaceFile(dir / "counted.ini", after, counting);
        fs::remove(dir / "counted.ini");
        ASSERT_GE(counting.count(), 5);  // writes, the file's flush and close, the rename, the folder's flush

        int failures = 0;
        for (int n = 1; n <= counting.count(); ++n) {
            SCOPED_TRACE(n);
            writeBytes(path, before);
            testsupport::FailingFileCalls calls(n, err);
            std::string told;
            try {
                settings::replaceFile(path, after, calls);
            } catch (const std::runtime_error& e) {
                told = e.what();
            }
            const std::string now = readBytes(path);
            EXPECT_TRUE(now == before || now == after) << now.size();
            EXPECT_EQ(filesIn(dir.path()), 1u);
            if (told.empty()) {
                EXPECT_EQ(now, after);
                EXPECT_TRUE(calls.durable());
            } else {
                ++failures;
                EXPECT_NE(told.find(text::systemErrorText(err)), std::string::npos) << told;
            }
        }
        EXPECT_EQ(failures, counting.count());
    }
    EXPECT_EQ(text::systemErrorText(ENOSPC), "ディスクの空きがありません");
}

}  // namespace
