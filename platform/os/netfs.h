#pragma once

#include <optional>
#include <string>

// Whether a folder lies on a network file system. The tables' write-ahead log keeps its index in
// the shared memory of one host and file locks over NFS and SMB are unreliable, so such a folder
// may be used by one workstation at a time only.
namespace os {

// True for the type numbers statfs gives network file systems (NFS, SMB/CIFS, SMB2, AFS, Coda,
// Ceph, 9P, NCP).
bool IsNetworkFileSystemType(long long type);

// The answer for `folder` (its nearest existing parent when it does not exist); nullopt when the
// system cannot tell.
std::optional<bool> IsOnNetworkFileSystem(const std::string& folder);

}  // namespace os
