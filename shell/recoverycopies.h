#pragma once

#include <QDate>
#include <filesystem>
#include <vector>

namespace shell {

// Recovery copies are kept this many days after their last change.
inline constexpr int kRecoveryCopyDays = 10;

// Deletes the recovery copies ("~=*.mi6", any case) in `folder` whose modification time plus
// kRecoveryCopyDays days lies before `today` at midnight (local time); every other file stays.
// Returns the copies that could not be deleted. An empty or missing folder deletes nothing.
std::vector<std::filesystem::path> purgeRecoveryCopies(const std::filesystem::path& folder, QDate today);

}  // namespace shell
