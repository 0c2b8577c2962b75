/*
 * Tells whether a folder is on a network file system by comparing the type number from statfs with
 * a fixed list.
 */
#include "platform/os/netfs.h"

#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace os {

bool IsNetworkFileSystemType(long long type) {
    // The kernel's magic numbers (linux/magic.h and the file systems' own headers).
    static constexpr std::array<long long, 10> kNetwork = {
        0x6969,      // NFS
        0x517B,      // SMB
        0xFF534D42,  // CIFS
        0xFE534D42,  // SMB2
        0x5346414F,  // AFS
        0x6B414653,  // kAFS
        0x73757245,  // Coda
        0x00C36400,  // Ceph
        0x01021997,  // 9P
        0x564C,      // NCP
    };
    // Where the type is a signed 32-bit number, CIFS arrives as -11317950; the mask turns it back
    // into 0xFF534D42.
    const long long type32 = type & 0xFFFFFFFFLL;
    return std::find(kNetwork.begin(), kNetwork.end(), type32) != kNetwork.end();
}

std::optional<bool> IsOnNetworkFileSystem(const std::string& folder) {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(folder, ec);
    if (ec) {
        return std::nullopt;
    }
    // statfs needs an existing path, so this climbs to the nearest one; the root, being its own
    // parent, ends the climb.
    while (!std::filesystem::exists(path, ec) && path.has_parent_path() && path.parent_path() != path) {
        path = path.parent_path();
    }
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return IsNetworkFileSystemType(static_cast<long long>(info.f_type));
}

}  // namespace os
