#pragma once

#include <string>
#include <vector>

#include "layouteditor/layoutdocument.h"

// Pictures and the layout's folder: a layout file keeps only a picture's file name, and every
// reader looks for that name beside the layout file, so a picture from anywhere else is lost once
// the layout is saved and opened again.
namespace layouteditor {

// A layout keeps a picture as a bitmap or a JPEG, told apart by the file's extension (".bmp" or
// ".jpg", in any case); a file of any other kind would be looked for under another name once the
// layout is read again. Throws LayoutEditError naming the file and the kinds taken.
void CheckPictureKind(const std::string& file);

// A picture the layout can show: its kind (CheckPictureKind), then the file itself, before it is
// offered for copying or placed. An empty file, a file no picture reader recognises, a JPEG that
// ends before its last marker or a bitmap shorter than the pixels its header declares throws
// LayoutEditError naming the file and saying what is wrong with it.
void CheckPicture(const std::string& file);

// `file` lies in `folder` itself (not in a folder below it).
bool PictureBesideLayout(const std::string& file, const std::string& folder);

// Copies `file` into `folder` under its own name, replacing a file of that name; returns the
// copy's path. Throws LayoutEditError naming the file when the copy cannot be made.
std::string CopyPictureBesideLayout(const std::string& file, const std::string& folder);

// The names, as the file will store them, of the layout's pictures that a layout saved in
// `folder` will not find there; in component order, each once.
std::vector<std::string> PicturesNotBesideLayout(const LayoutDocument& layout, const std::string& folder);

}  // namespace layouteditor
