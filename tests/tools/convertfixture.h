#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "docfiles/zeio6.h"
#include "platform/text/cp932.h"
#include "tests/support/estimaterows.h"
#include "tests/support/olderfilebytes.h"
#include "tools/docconvert.h"

// The document converter on a work folder of its own, a source and a target folder, and old
// estimate files laid out byte by byte.
namespace convert_test {

namespace fs = std::filesystem;
using estimate_test::Row;
using olderfile_test::Format;
using olderfile_test::kFormats;

inline const Format& mi5Format() {
    return kFormats[0];
}
inline const Format& mi4Format() {
    return kFormats[1];
}
inline const Format& mi3Format() {
    return kFormats[2];
}

// Record indexes of the fixture of olderfile_test.
inline constexpr std::size_t kCover = 0;
inline constexpr std::size_t kTerms = 1;
inline constexpr std::size_t kTotals = 2;
inline constexpr std::size_t kFirstItems = 7;
inline constexpr std::size_t kSecondItems = 8;

inline void put8(std::string& r, std::size_t off, int v) {
    r.at(off) = static_cast<char>(v);
}
inline void put16(std::string& r, std::size_t off, int v) {
    const auto u = static_cast<std::uint16_t>(v);
    std::memcpy(r.data() + off, &u, 2);
}
inline void put32(std::string& r, std::size_t off, std::int32_t v) {
    std::memcpy(r.data() + off, &v, 4);
}
inline void putText(std::string& r, std::size_t off, std::size_t width, std::string_view sjis) {
    r.replace(off, width, std::string(width, '\0'));
    r.replace(off, sjis.size(), sjis);
}

// The "rep" chunks of one embedded file in 586-byte records: the size, the name's length byte and
// the name, then 450 - n bytes; each further chunk 451 bytes, the last zero-filled behind the data.
// `chunks` cuts the run short (0: as many as the content needs).
inline std::vector<std::string> reportChunks(std::string_view nameSjis, const std::string& content,
                                             std::int32_t size, std::size_t chunks = 0) {
    std::string payload =
        std::string(1, static_cast<char>(nameSjis.size())) + std::string(nameSjis) + content;
    std::vector<std::string> out;
    for (std::size_t at = 0; at < payload.size() && (chunks == 0 || out.size() < chunks); at += 451) {
        std::string r(586, '\0');
        r[0] = 8;
        std::memcpy(r.data() + 1, "rep", 4);
        put32(r, 5, size);
        const std::string part = payload.substr(at, 451);
        std::memcpy(r.data() + 9, part.data(), part.size());
        out.push_back(r);
    }
    return out;
}

inline std::string joined(const std::vector<std::string>& records) {
    std::string all;
    for (const auto& r : records) {
        all += r;
    }
    return all;
}

inline std::string patternContent(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>(seed + static_cast<char>(i % 23));
    }
    return s;
}

class ConvertTest : public estimate_test::WorkFolderTest {
protected:
    ConvertTest() {
        session_->addAlias(tools::kConverterAlias, workFolder());
        fs::create_directories(source());
        fs::create_directories(target());
    }

    std::string workFolder() const { return (root_ / "work").string() + "/"; }
    std::string source() const { return (root_ / "src").string(); }
    std::string target() const { return (root_ / "dst").string(); }
    std::string src(const std::string& name) const { return source() + "/" + name; }
    std::string dst(const std::string& name) const { return target() + "/" + name; }

    tools::DocumentConverter converter(tools::ConvertSettings settings = {}) {
        tools::ConvertHooks hooks;
        hooks.log = [this](const std::string& line) { log.push_back(line); };
        hooks.error = [this](const std::string& text, bool beep) {
            errors.push_back(text);
            beeps.push_back(beep);
        };
        hooks.processEvents = [] {};
        hooks.stopRequested = [this] {
            return stopAfter >= 0 && log.size() >= static_cast<std::size_t>(stopAfter);
        };
        hooks.progress = progress;
        return tools::DocumentConverter(*session_, std::string(tools::kConverterAlias), workFolder(),
                                        settings, std::move(hooks));
    }
    bool run(bool keepTimes = true, tools::ConvertSettings settings = {}) {
        tools::DocumentConverter c = converter(settings);
        const bool finished = c.Run(source() + "/", target(), keepTimes);
        counts = c.counts();
        return finished;
    }

    // Sets fields of the settings record.
    void setDrv(const estimate_test::Values& values) {
        db::Table drv(*session_, "ZOLTINI6", "M8drv.DB");
        drv.open();
        drv.first();
        drv.edit();
        for (const auto& [name, value] : values) {
            drv.field(name).setValue(value);
        }
        drv.post();
    }

    // The names in the target folder, sorted.
    std::vector<std::string> targetNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(target())) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The rows of the file `path` read back under the key "FrmMisBack" (a window's key, so that
    // the grid layouts are read too).
    void readBack(const std::string& path) { docfiles::ReadMi6File(path, tables(), "FrmMisBack", {}); }
    const Row header(const std::string& key) {
        const auto rows = rowsOf("M8KENMEI.DB", key);
        EXPECT_EQ(rows.size(), 1u) << key;
        return rows.empty() ? Row{} : rows[0];
    }
    Row item(const std::string& key, int kou) {
        for (const Row& r : rowsOf("M8KBN.DB", key)) {
            if (r.at("fKouNo").toDouble() == kou) {
                return r;
            }
        }
        ADD_FAILURE() << "no item " << kou;
        return {};
    }

    std::vector<std::string> log;
    std::vector<std::string> errors;
    std::vector<bool> beeps;
    int stopAfter = -1;
    ui::RunProgress* progress = nullptr;  // the run's progress; null: none
    tools::ConvertCounts counts;
};

}  // namespace convert_test
