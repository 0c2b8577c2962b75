#include "docfiles/convertkinds.h"

#include <gtest/gtest.h>

// The choice of "見積書変換" as a function of the kind, the preset name and the typed name.
namespace {

TEST(ConvertKinds, OfferedNameAndWriterOfATypedName) {
    struct Case {
        int kind;
        const char* preset;
        const char* offered;
        const char* typed;  // as the save dialog returns it
        int writer;         // -1: refused
    };
    const Case cases[] = {
        {3, "x", "x.bk2", "/d/x", 3},  // no extension: the default extension
        {5, "x.mi6", "x.ne1", "/d/x", 5},
        {1, "x.mi6", "x.mi4", "/d/x.mi4", 1},
        {2, "見積.mi6", "見積.mi3", "/d/見積.MI3", 2},  // any case
        {0, "x.mi6", "x.mi5", "/d/x.txt", -1},          // no kind's extension
        {2, "x.mi6", "x.mi3", "/d/x.bk1", 4},           // the name picks the writer, not the kind
        {4, "a.b.mi6", "a.b.bk1", "/d.x/y", 4},         // a dot in a folder is no extension
        {0, "", ".mi5", "/d/z.Ne1", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(docfiles::offeredFileName(c.kind, c.preset), c.offered);
        const auto writer = docfiles::writerKindOf(docfiles::withDefaultExtension(c.kind, c.typed));
        EXPECT_EQ(writer.value_or(-1), c.writer);
    }
    EXPECT_EQ(docfiles::convertFilter(3), "見積ボルカV2 (*.bk2)");
}

}  // namespace
