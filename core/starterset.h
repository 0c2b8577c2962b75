#pragma once

#include <filesystem>

// The few rows a new installation starts with, so that its first estimate can be priced before
// any master has been edited: units in common use, item categories and classes, the two detail
// print headers that items print with by default, and a settings record with the consumption tax
// and a code for lines typed without one.
namespace core {

// The three folders of an installation: work ("ZOLTINI6"), master ("ZOLTTBL6") and the first item
// master. The item master may be the master folder itself.
struct InstallationFolders {
    std::filesystem::path work;
    std::filesystem::path master;
    std::filesystem::path items;
};

// The default code of the starter settings record: class 1 of the starter classes.
inline constexpr int kStarterDefaultCode = 1001;
// The consumption-tax rate (percent) and its rounding (2 = 切り捨て) of the starter settings record.
inline constexpr double kStarterTaxRate = 10;
inline constexpr int kStarterTaxRounding = 2;

// Creates every table that the folders lack and fills the tables it has just created with the
// starter rows. A table that existed before keeps its rows untouched, however few, so an existing
// installation is never changed. One transaction per folder: a folder that fails keeps its former
// state. Returns the number of tables filled. Throws db::Error when a folder cannot be opened.
int SeedNewInstallation(const InstallationFolders& folders);

// The report layouts an installation ships: every file of `defaults` is copied into
// `layoutFolder` unless that folder already holds a layout of its base name (".rp5", ".rp4",
// ".rp2" or ".mrp", without regard to case; an existing file is never replaced). Each layout copied
// now whose report kind (estimate, material summary, cost details, purchase order) has no layout
// in the settings record's slots (`fPPat1`-`fPPat10`, which new estimates copy) takes the first
// empty slot; the kinds are served in that order, so the estimate's takes slot 1 of a fresh
// installation. Returns the number of files copied. Throws std::filesystem::filesystem_error when
// a file cannot be copied.
int InstallDefaultLayouts(const std::filesystem::path& defaults, const std::filesystem::path& layoutFolder,
                          const std::filesystem::path& workFolder);

}  // namespace core
