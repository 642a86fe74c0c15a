#include "internal/conflict_copy.hpp"

#include <filesystem>

#include "internal/utf8.hpp"

namespace core::internal {
namespace {

constexpr std::string_view REFUSED = "/\\:*?\"<>|";

// `game` as a part of a file name: every character a file system or a sync tool may refuse
// becomes "_", and the spaces at either end go.
std::string safe_part(std::string_view game) {
    std::string safe;
    for (std::size_t pos = 0; pos < game.size();) {
        const std::size_t start = pos;
        char32_t code = 0;
        if (!utf8::decode(game, pos, code)) {
            safe += '_';
            ++pos;
        } else if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0) ||
                   (code < 0x80 && REFUSED.find(static_cast<char>(code)) != std::string_view::npos)) {
            safe += '_';
        } else {
            safe.append(game.substr(start, pos - start));
        }
    }
    const std::size_t first = safe.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return safe.substr(first, safe.find_last_not_of(' ') - first + 1);
}

// `text` cut to at most `bytes`, never in the middle of a UTF-8 character.
std::string cut_to(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string conflict_copy_name(std::string_view game, const std::string& save_name, int attempt, const std::tm& when) {
    const std::filesystem::path name(save_name);
    std::string stem = name.stem().string();
    const std::string extension = name.extension().string();
    char stamp[32] = "";
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H%M%S", &when);
    std::string tail = " ";
    tail += stamp;
    if (attempt > 1) {
        tail += ' ';
        tail += std::to_string(attempt);
    }
    tail += ')';
    tail += extension;
    std::string maker = safe_part(game);
    const std::string copy = " (conflicting copy";
    const std::string from = " from ";
    const auto length = [&] {
        return stem.size() + copy.size() + (maker.empty() ? 0 : from.size() + maker.size()) + tail.size();
    };
    // Too long for a file name: the game's name gives way first, then the save's own.
    if (length() > MAX_FILE_NAME) {
        const std::size_t rest = length() - maker.size();
        maker = cut_to(maker, rest < MAX_FILE_NAME ? MAX_FILE_NAME - rest : 0);
        while (!maker.empty() && maker.back() == ' ') maker.pop_back();
    }
    if (length() > MAX_FILE_NAME) {
        const std::size_t rest = length() - stem.size();
        stem = cut_to(stem, rest < MAX_FILE_NAME ? MAX_FILE_NAME - rest : 0);
    }
    return stem + copy + (maker.empty() ? "" : from + maker) + tail;
}

}  // namespace core::internal
