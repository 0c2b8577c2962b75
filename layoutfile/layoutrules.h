#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

// Rules that the editor's layout readers, its preview and the report engine's readers share, so that
// a layout reads the same everywhere.
namespace layouteditor {

// A stored band 1-4 and a stored page layout 1-7; anything else is no place for an object.
bool validBand(int band);
bool validDesign(int design);

// Millimetres of a ".mrp" length as tenths, kept inside what a stored length can hold: half away
// from zero, clamped to 16 bits, a value that is no number 0.
std::int16_t tenthsOfMM(float mm);

// The real path of a picture named in a layout, relative to the layout's folder: "\" reads as a
// folder separator and every part is matched without regard to case. A name that leads out of the
// folder (absolute, a drive, or "..") names nothing.
std::optional<std::string> picturePath(const std::string& folder, std::string name);

// The folder of a file name with its trailing "/"; "./" for a bare name.
std::string folderOf(const std::string& fileName);

// The picture file a modern layout names: ".bmp" (in any case) is the bitmap itself, any other
// name the ".jpg" of that name.
std::string pictureFileName(const std::string& stored);

// The drawing order of a layout's objects: by band, then z, then name, all as numbers and texts
// compare, so that a z of 10 comes after 9. The print items, texts and pictures flattened from a
// detail grid's columns carry the grid's own z; at one z a detail grid ("M") sorts with the take-off
// grids ("H"), before the pictures, texts and print items ("I", "K", "L"), so that the grid's fill
// lies beneath its columns instead of covering them. Every other pair keeps its name order.
struct ZKey {
    int band;
    int z;
    std::string name;
    friend bool operator<(const ZKey& a, const ZKey& b) {
        return std::forward_as_tuple(a.band, a.z, a.kind(), a.name) <
               std::forward_as_tuple(b.band, b.z, b.kind(), b.name);
    }

private:
    char kind() const { return name.empty() ? '\0' : name.front() == 'M' ? 'H' : name.front(); }
};

}  // namespace layouteditor
