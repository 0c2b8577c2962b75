/*
 * Checks how a file system is judged to be a network one, first by its type number alone and then
 * for real paths.
 */
#include "platform/os/netfs.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(NetworkFileSystem, TheKernelsNetworkTypesAndNoOthers) {
    struct Case {
        long long type;
        bool network;
    };
    // Widening 0xFF534D42 from a signed 32-bit field sets the upper half, as its top bit is 1, and
    // both forms must count as the same type. The values 0x01021997 and 0x01021994 differ only in
    // their last digit, yet only the first is a network type.
    const Case cases[] = {
        {0x6969, true},                                         // NFS
        {0xFF534D42, true},                                     // CIFS
        {0xFE534D42, true},                                     // SMB2
        {0x517B, true},                                         // SMB
        {0x01021997, true},                                     // 9P
        {static_cast<long long>(0xFFFFFFFFFF534D42ULL), true},  // CIFS as a sign-extended 32-bit f_type
        {0xEF53, false},                                        // ext4
        {0x01021994, false},                                    // tmpfs
        {0x794C7630, false},                                    // overlayfs
        {0x9123683E, false},                                    // btrfs
        {0x58465342, false},                                    // XFS
    };
    for (const Case& c : cases) {
        EXPECT_EQ(os::IsNetworkFileSystemType(c.type), c.network) << std::hex << c.type;
    }
}

TEST(NetworkFileSystem, ALocalFolderAndOneNotYetMadeAreNotOnTheNetwork) {
    QTemporaryDir dir;
    // Relies on a temporary folder that is on a local file system. The path not yet made must also
    // give a definite false, not an empty optional.
    EXPECT_EQ(os::IsOnNetworkFileSystem(dir.path().toStdString()), std::optional<bool>(false));
    EXPECT_EQ(os::IsOnNetworkFileSystem((dir.path() + "/not/yet").toStdString()), std::optional<bool>(false));
}

}  // namespace
