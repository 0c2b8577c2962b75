#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The report layout files embedded as "rep" chunks in a stored estimate file (.mi6, .mi5, .mi4),
// and writing them back out as files. The names come from inside a file that may have arrived by
// mail, so only plain base names are ever written.
namespace docfiles {

// The record size to walk a stored estimate with: 788 for ".mi6", 586 for ".mi5" and ".mi4", the
// extension compared without regard to case; 0 for every other file (.mi3, .zlv, .zlt, .mv4, ...),
// which carries no report layouts.
std::size_t embeddedReportRecordSize(std::string_view path);

struct EmbeddedReport {
    std::string nameSjis;   // as stored
    std::string name;       // for showing: the name decoded from CP932
    std::int32_t size = 0;  // the file's size as its chunks give it
    std::string content;    // the file's bytes (whole only when not damaged)
    bool damaged = false;   // a negative size, or a run cut short by the end of the file
};

// Every embedded layout file of the records, in file order. A first chunk starts a file: its size,
// the name's length byte n and the name, then 450 - n file bytes; each further "rep" chunk carries
// the next bytes up to the size. Records of other types and other tags are passed over.
std::vector<EmbeddedReport> walkEmbeddedReports(std::string_view records, std::size_t recordSize);

// The same for the stored file at `path` (record size by its extension). Throws FileError.
std::vector<EmbeddedReport> readEmbeddedReports(const std::string& path);

// The UTF-8 file name to write a report under: nullopt for a name that is no plain base name or that
// does not decode from CP932.
std::optional<std::string> extractedFileName(const EmbeddedReport& report);

struct ExtractHooks {
    // Whether the user chose the report (the first list item of that name is checked).
    std::function<bool(const std::string& name)> checked;
    // The path to write the report to, or nullopt to pass it over (an overwrite declined, a save
    // dialog cancelled). `fileName` is a plain UTF-8 base name.
    std::function<std::optional<std::string>(const std::string& fileName)> target;
    // A report passed over for its name or its damage.
    std::function<void(const std::string& text)> message;
};

// Writes each chosen report through the hooks; each file is written beside its target and renamed
// over it when complete. Returns the paths written. Throws FileError when a target cannot be
// written; the files written before it stay.
std::vector<std::string> extractReports(const std::vector<EmbeddedReport>& reports,
                                        const ExtractHooks& hooks);

// The question before replacing a file with an extracted report.
std::string overwriteQuestion(const std::string& target);

}  // namespace docfiles
