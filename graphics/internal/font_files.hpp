/** @file Where the installed font of a family is: asked of fontconfig on the desktop
 * (font_files.cpp), looked for among the fonts that came with the page on the web
 * (web/font_files.cpp). */
#pragma once

#include <filesystem>
#include <string>

namespace gfx::internal {

/// The file of the installed font of `family` (a fontconfig pattern such as "DejaVu Sans" or
/// "DejaVu Sans:bold"). Throws AssetError naming `family` when there is none of that family,
/// or the name holds no family.
std::filesystem::path find_font_file(const std::string& family);

}  // namespace gfx::internal
