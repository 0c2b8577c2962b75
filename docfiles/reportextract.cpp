/*
 * Rebuilds the report layout files that an estimate file stores as runs of "rep" chunk records,
 * and writes the chosen ones to disk. readEmbeddedReports takes the record size from the extension
 * and hands the file's bytes to walkEmbeddedReports, which joins each run into one EmbeddedReport.
 * extractReports then asks the caller's hooks which reports to write and where, and passes over a
 * report that is damaged or whose name extractedFileName refuses.
 */
#include "docfiles/reportextract.h"

#include <algorithm>

#include "docfiles/mi6record.h"
#include "docfiles/olderfiles.h"
#include "docfiles/recordfile.h"
#include "docfiles/zeio6.h"
#include "platform/os/filenames.h"
#include "platform/text/cp932.h"

namespace docfiles {
namespace {

constexpr int kEmbeddedChunkType = 8;
constexpr std::size_t kRepTagAt = 1, kRepTagSize = 4, kRepSizeAt = 5, kRepDataAt = 9;
constexpr std::size_t kFirstChunkRoom = kChunkDataSize - 1;  // after the name's length byte

// Reads four bytes as a little-endian signed number: D2 04 00 00 gives 1234. The step through
// unsigned char keeps a byte above 127 from spreading its sign into the higher bytes.
std::int32_t int32At(std::string_view r, std::size_t at) {
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(r[at + i])) << (8 * i);
    }
    return static_cast<std::int32_t>(u);
}

bool isRepChunk(std::string_view r) {
    if (static_cast<unsigned char>(r[0]) != kEmbeddedChunkType) {
        return false;
    }
    std::string_view tag = r.substr(kRepTagAt, kRepTagSize);
    // The tag ends at its first zero byte, so "rep" matches with its padding. With no zero among
    // the four bytes, find gives npos and the whole tag is compared.
    tag = tag.substr(0, tag.find('\0'));
    return tag == "rep";
}

}  // namespace

std::size_t embeddedReportRecordSize(std::string_view path) {
    const std::string ext = os::lowerPathExtension(path);
    if (ext == ".mi6") {
        return kMi6RecordSize;
    }
    return ext == ".mi5" || ext == ".mi4" ? kMi5RecordSize : 0;
}

std::vector<EmbeddedReport> walkEmbeddedReports(std::string_view records, std::size_t recordSize) {
    std::vector<EmbeddedReport> reports;
    // A shorter record could not hold the data area read below. The test also stops a record size
    // of 0, with which the loop would never advance.
    if (recordSize < kRepDataAt + kChunkDataSize) {
        return reports;
    }
    // The bytes of the current file still to come; a file is open while `open` is set.
    std::int64_t remaining = 0;
    bool open = false;
    for (std::size_t at = 0; at + recordSize <= records.size(); at += recordSize) {
        const std::string_view r = records.substr(at, recordSize);
        if (!isRepChunk(r)) {
            continue;
        }
        const std::string_view data = r.substr(kRepDataAt, kChunkDataSize);
        if (!open) {
            EmbeddedReport report;
            report.size = int32At(r, kRepSizeAt);
            const std::size_t n = static_cast<unsigned char>(data[0]);
            report.nameSjis = std::string(data.substr(1, n));
            report.name = text::fromSjis(report.nameSjis);
            report.damaged = report.size < 0;
            const std::size_t room = kFirstChunkRoom - n;  // n is one byte, so at most 255
            const std::size_t head = report.size < 0 ? 0 : std::min<std::size_t>(room, report.size);
            report.content = std::string(data.substr(1 + n, head));
            // With a size of 1000 and a 10-byte name, the first chunk gives 440 bytes and leaves
            // 560; the next gives 451 and the last 109. A file that fits its first chunk, an empty
            // one included, leaves `open` false, so the next "rep" chunk starts another file.
            remaining = static_cast<std::int64_t>(report.size) - static_cast<std::int64_t>(head);
            reports.push_back(std::move(report));
            open = remaining > 0;
            continue;
        }
        const auto take = static_cast<std::size_t>(std::min<std::int64_t>(remaining, kChunkDataSize));
        reports.back().content.append(data.substr(0, take));
        remaining -= static_cast<std::int64_t>(take);
        open = remaining > 0;
    }
    if (open) {
        reports.back().damaged = true;  // the file ends inside the run
    }
    return reports;
}

std::vector<EmbeddedReport> readEmbeddedReports(const std::string& path) {
    const std::size_t recordSize = embeddedReportRecordSize(path);
    if (recordSize == 0) {
        return {};
    }
    return walkEmbeddedReports(readWholeFile(path), recordSize);
}

std::optional<std::string> extractedFileName(const EmbeddedReport& report) {
    if (!isPlainReportName(report.nameSjis)) {
        return std::nullopt;
    }
    try {
        if (text::toSjis(report.name) != report.nameSjis) {
            return std::nullopt;  // bytes that are no CP932 decode to U+FFFD
        }
    } catch (const std::exception&) {
        return std::nullopt;  // a decoded character with no way back: no faithful name
    }
    return report.name;
}

std::vector<std::string> extractReports(const std::vector<EmbeddedReport>& reports,
                                        const ExtractHooks& hooks) {
    std::vector<std::string> written;
    for (const EmbeddedReport& report : reports) {
        if (!hooks.checked(report.name)) {
            continue;
        }
        // Name and damage are tested before the target hook runs, so the user is not asked for a
        // path for a report that will not be written.
        const std::optional<std::string> fileName = extractedFileName(report);
        if (!fileName) {
            hooks.message("レポートファイル名が正しくないため展開しません: " + report.name);
            continue;
        }
        if (report.damaged) {
            hooks.message("レポートファイルが壊れているため展開しません: " + report.name);
            continue;
        }
        const std::optional<std::string> target = hooks.target(*fileName);
        if (!target) {
            continue;
        }
        // The record size is 1 because a layout file can have any length. The target is replaced
        // only by commit, so a failed write leaves an existing file as it was.
        ReplacingFileWriter out(*target, 1);
        out.writeBytes(report.content);
        out.commit();
        written.push_back(*target);
    }
    return written;
}

std::string overwriteQuestion(const std::string& target) {
    return target + "は既に存在します。上書きしますか？";
}

}  // namespace docfiles
