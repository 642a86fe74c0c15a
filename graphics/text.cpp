#include "tarvelune/graphics/text.hpp"

#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_ttf.h>

#include "tarvelune/graphics/image.hpp"
#include "internal/font_files.hpp"
#include "internal/readable_file.hpp"
#include "internal/sdl_access.hpp"

namespace gfx {
namespace {

// Lines kept rendered per font. A screen shows a few dozen at most; this many covers them with
// room for text that changes now and then, and bounds what text that changes every frame keeps.
constexpr std::size_t CACHED_LINES = 256;

// SDL_ttf counts its users: every face starts it and stops it once, so it is up exactly while a
// font exists, wherever the last one is destroyed, and no other part of the program has to.
struct TtfUser {
    TtfUser() {
        if (TTF_Init() != 0) throw Error(std::string("SDL_ttf cannot start: ") + TTF_GetError());
    }
    ~TtfUser() { TTF_Quit(); }
    TtfUser(const TtfUser&) = delete;
    TtfUser& operator=(const TtfUser&) = delete;
};

}  // namespace

struct Font::Face {
    TtfUser ttf;
    std::filesystem::path file;
    std::map<int, TTF_Font*> sizes;  ///< the face opened at each size asked for

    struct Line {
        std::string key;
        Image image;
    };
    std::list<Line> lines;  ///< most recently drawn first
    std::unordered_map<std::string_view, std::list<Line>::iterator> index;  ///< keys point into `lines`

    explicit Face(std::filesystem::path path) : file(std::move(path)) {}
    ~Face() {
        for (auto& [size, font] : sizes) TTF_CloseFont(font);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    TTF_Font* at_size(int size) {
        auto found = sizes.find(size);
        if (found != sizes.end()) return found->second;
        TTF_Font* font = TTF_OpenFont(file.c_str(), size);
        if (font == nullptr) throw AssetError(file.string(), TTF_GetError());
        sizes.emplace(size, font);
        return font;
    }

    const Image& rendered(const std::string& text, int size, Color color) {
        std::string key = std::to_string(size) + ' ' + std::to_string(color.r) + ' ' + std::to_string(color.g) +
                          ' ' + std::to_string(color.b) + ' ' + text;
        if (auto found = index.find(key); found != index.end()) {
            lines.splice(lines.begin(), lines, found->second);
            return found->second->image;
        }
        SDL_Surface* pixels = TTF_RenderUTF8_Blended(at_size(size), text.c_str(), SDL_Color{color.r, color.g, color.b, 255});
        if (pixels == nullptr) throw Error("cannot render text in " + file.string() + ": " + TTF_GetError());
        lines.push_front(Line{std::move(key), internal::adopt_surface(pixels, file.string())});
        index.emplace(lines.front().key, lines.begin());
        if (lines.size() > CACHED_LINES) {
            index.erase(lines.back().key);
            lines.pop_back();
        }
        return lines.front().image;
    }
};

Font::Font(std::unique_ptr<Face> face) : _face(std::move(face)) {}
Font::Font(Font&& other) noexcept = default;
Font& Font::operator=(Font&& other) noexcept = default;
Font::~Font() = default;

// The face in `file`, opened once now so that a file that is no font fails here rather than at
// the first drawing. Errors name `asked` (a family or the path) and say what fontconfig chose.
std::unique_ptr<Font::Face> Font::_open_face(const std::filesystem::path& file, const std::string& asked) {
    const std::string chosen = file.string() == asked ? "" : "fontconfig chose " + file.string() + ", but ";
    if (const std::string why = internal::why_unreadable(file); !why.empty()) throw AssetError(asked, chosen + why);
    auto face = std::make_unique<Face>(file);
    constexpr int FIRST_SIZE = 16;
    TTF_Font* font = TTF_OpenFont(file.c_str(), FIRST_SIZE);
    if (font == nullptr) {
        throw AssetError(asked, chosen + "it is not a font SDL_ttf can read (" + TTF_GetError() + ")");
    }
    face->sizes.emplace(FIRST_SIZE, font);
    return face;
}

Font Font::find(std::string_view family) {
    const std::string name(family);
    return Font(_open_face(internal::find_font_file(name), name));
}

Font Font::open(const std::filesystem::path& file) { return Font(_open_face(file, file.string())); }

const std::filesystem::path& Font::file() const {
    static const std::filesystem::path none;
    return _face ? _face->file : none;
}

TextSize Font::measure(std::string_view text, int size) const {
    if (!_face || size < 1) return {};
    TTF_Font* font = _face->at_size(size);
    if (text.empty()) return {0, TTF_FontHeight(font)};
    int width = 0;
    int height = 0;
    if (TTF_SizeUTF8(font, std::string(text).c_str(), &width, &height) != 0) {
        throw Error("cannot measure text in " + _face->file.string() + ": " + TTF_GetError());
    }
    return {width, height};
}

void draw_text(Surface& surface, const Font& font, std::string_view text, ScreenPos at, Color color, int size) {
    draw_text(surface, font, text, at, color, size, TextAlign::left);
}

void draw_text(Surface& surface, const Font& font, std::string_view text, ScreenPos at, Color color, int size,
               TextAlign align) {
    if (!font._face || size < 1 || text.empty()) return;
    const Image& line = font._face->rendered(std::string(text), size, color);
    // The rendered line is as wide as Font::measure() says, so it is its own measure.
    const double width = line.width();
    const double left = align == TextAlign::centre ? at.x - width / 2.0 : align == TextAlign::right ? at.x - width : at.x;
    draw_image(surface, line, {left, at.y});
}

}  // namespace gfx
