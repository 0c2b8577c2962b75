#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "docfiles/filedamage.h"
#include "docfiles/zeio6.h"

// Which reader an estimate file goes to, by its extension, for every program that reads estimate
// files of any version.
namespace docfiles {

// The estimate file formats by extension; every extension that is not one of the others goes to
// the reader of the oldest formats (".mi3", ".zlv", ".zlt").
enum class EstimateFormat { Mi6, Mi5, Mi4, Old, Dos };
EstimateFormat FormatOfPath(std::string_view path);

// A reader of one format: appends the file's rows under `key` and returns the version word. Every
// format's reader takes the same options and reports damage the same way (ReadOptions).
using EstimateFileReader = std::function<int(const std::string& path, const WorkTables& tables,
                                             std::string_view key, const ReadOptions& options)>;
EstimateFileReader ReaderFor(EstimateFormat format);

// The file read by the reader of its extension's format.
int ReadEstimateFile(const std::string& path, const WorkTables& tables, std::string_view key,
                     const ReadOptions& options = {});

}  // namespace docfiles
