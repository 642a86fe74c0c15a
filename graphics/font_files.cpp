// Fonts found as the desktop finds them: by family, through fontconfig.
#include "internal/font_files.hpp"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

#include "tarvelune/graphics/asset_error.hpp"

namespace gfx::internal {
namespace {

const char* result_text(FcResult result) {
    switch (result) {
    case FcResultMatch: return "a match";
    case FcResultNoMatch: return "no match";
    case FcResultTypeMismatch: return "a type mismatch";
    case FcResultNoId: return "no such font id";
    case FcResultOutOfMemory: return "out of memory";
    }
    return "an unknown result";
}

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The file of the installed font of that family, asked of fontconfig.
}  // namespace

std::filesystem::path find_font_file(const std::string& family) {
    if (!FcInit()) throw AssetError(family, "fontconfig cannot read its configuration");
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str())));
    if (!pattern) throw AssetError(family, "fontconfig cannot read it as a font name");
    // The family asked for, before substitution adds fontconfig's fallbacks to the pattern. A name
    // without one ("", ":bold") would get fontconfig's default font, which is not a font asked for.
    FcChar8* wanted = nullptr;
    if (FcPatternGetString(pattern.get(), FC_FAMILY, 0, &wanted) != FcResultMatch) {
        throw AssetError(family, "it names no font family");
    }
    const std::string wanted_family = reinterpret_cast<const char*>(wanted);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match) throw AssetError(family, std::string("fontconfig found no font: ") + result_text(result));
    // Fontconfig always offers its nearest font; one of another family is not the font asked for.
    bool same = false;
    std::string nearest;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (i == 0) nearest = reinterpret_cast<const char*>(name);
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(wanted_family.c_str())) == 0) same = true;
    }
    if (!same) {
        throw AssetError(family, "fontconfig knows no font of the family \"" + wanted_family + "\"" +
                                    (nearest.empty() ? "" : " (its nearest is \"" + nearest + "\")"));
    }
    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        throw AssetError(family, "fontconfig gave a font without a file");
    }
    return reinterpret_cast<const char*>(file);
}

}  // namespace gfx::internal
