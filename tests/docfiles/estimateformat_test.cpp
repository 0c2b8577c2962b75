#include "docfiles/estimateformat.h"

#include <gtest/gtest.h>

#include "platform/os/filenames.h"

namespace {

using docfiles::EstimateFormat;

TEST(EstimateFormat, ByExtension) {
    EXPECT_EQ(docfiles::FormatOfPath("/a/b.MI6"), EstimateFormat::Mi6);
    EXPECT_EQ(docfiles::FormatOfPath("b.mi5"), EstimateFormat::Mi5);
    EXPECT_EQ(docfiles::FormatOfPath("b.Mi4"), EstimateFormat::Mi4);
    EXPECT_EQ(docfiles::FormatOfPath("b.mv4"), EstimateFormat::Dos);
    EXPECT_EQ(docfiles::FormatOfPath("b.zlv"), EstimateFormat::Old);
    EXPECT_EQ(docfiles::FormatOfPath("/a.mi6/b"), EstimateFormat::Old);
    EXPECT_EQ(os::lowerExtension("/a.b/C.ZLT"), ".zlt");
    EXPECT_EQ(os::lowerExtension("/a.b/c"), "");
    for (auto f : {EstimateFormat::Mi6, EstimateFormat::Mi5, EstimateFormat::Mi4, EstimateFormat::Old,
                   EstimateFormat::Dos}) {
        EXPECT_TRUE(docfiles::ReaderFor(f));
    }
}

}  // namespace
