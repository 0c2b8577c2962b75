#include "platform/os/filenames.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNames, LowerExtensionOfTheLastName) {
    struct Case {
        const char* path;
        const char* byName;  // lowerExtension
        const char* byPath;  // lowerPathExtension
    };
    const Case cases[] = {
        {"/a.b/C.ZLT", ".zlt", ".zlt"},
        {"/a.b/c", "", ""},  // a dot of a folder is no extension
        {"dir.x/name", "", ""},
        {"a.tar.GZ", ".gz", ".gz"},
        {"a.", ".", "."},
        {"ﾚﾎﾟｰﾄ.RP5", ".rp5", ".rp5"},
        {"C.ＺＬＴ", ".ＺＬＴ", ".ＺＬＴ"},  // full-width letters are no ASCII
        // The two rules part only where the name starts with its only dot.
        {"/layouts/.RP5", ".rp5", ""},
        {"..", ".", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::lowerExtension(c.path), c.byName) << c.path;
        EXPECT_EQ(os::lowerPathExtension(c.path), c.byPath) << c.path;
    }
}

}  // namespace
