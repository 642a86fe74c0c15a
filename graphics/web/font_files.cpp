// Fonts found on the web without fontconfig: the build puts the files of the families a game
// asks for into the page's file system at the paths they have on the build machine, under
// FONTS_FOLDER, and a family is found by the name inside each file.
#include "../internal/font_files.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tarvelune/graphics/asset_error.hpp"

namespace gfx::internal {
namespace {

constexpr const char* FONTS_FOLDER = "/usr/share/fonts";

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct Face {
    std::string family;
    std::string style;  ///< lower case: "book", "bold", "oblique"...
};

std::optional<Face> face_of(const std::filesystem::path& file) {
    TTF_Font* font = TTF_OpenFont(file.c_str(), 16);
    if (font == nullptr) return std::nullopt;
    const char* family = TTF_FontFaceFamilyName(font);
    const char* style = TTF_FontFaceStyleName(font);
    Face face{family != nullptr ? family : "", lower(style != nullptr ? style : "")};
    TTF_CloseFont(font);
    return face;
}

}  // namespace

std::filesystem::path find_font_file(const std::string& family) {
    // A fontconfig pattern's family is what comes before its first ':'; the style words after it
    // ("bold", "style=Bold Oblique") choose among the family's faces.
    const std::size_t colon = family.find(':');
    const std::string wanted = trimmed(family.substr(0, colon));
    if (wanted.empty()) throw AssetError(family, "it names no font family");
    std::string style = colon == std::string::npos ? "" : lower(family.substr(colon + 1));
    if (style.starts_with("style=")) style.erase(0, 6);
    std::replace(style.begin(), style.end(), ':', ' ');
    style = trimmed(style);

    if (TTF_Init() != 0) throw AssetError(family, std::string("SDL_ttf cannot start: ") + TTF_GetError());
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(FONTS_FOLDER, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        const std::string extension = lower(entry->path().extension().string());
        if (entry->is_regular_file(error) && (extension == ".ttf" || extension == ".otf")) files.push_back(entry->path());
    }
    std::sort(files.begin(), files.end());
    std::optional<std::filesystem::path> chosen;
    for (const std::filesystem::path& file : files) {
        const std::optional<Face> face = face_of(file);
        if (!face || lower(face->family) != lower(wanted)) continue;
        const bool plain = face->style == "book" || face->style == "regular";
        if (style.empty() ? plain : face->style == style) {
            chosen = file;
            break;
        }
        if (!chosen && style.empty()) chosen = file;
    }
    TTF_Quit();
    if (!chosen) throw AssetError(family, "the page holds no font of the family \"" + wanted + "\"");
    return *chosen;
}

}  // namespace gfx::internal
