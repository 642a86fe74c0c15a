#include "internal/list_text_cache.hpp"

#include <utility>

namespace core::internal {

void ListTextCache::_start_over(std::uint64_t list, int level) {
    _list = list;
    _level = level;
    _count = 0;
    _pieces.clear();
}

void ListTextCache::_keep(std::string text, std::size_t count) {
    // Small additions (a plant or two a save) go into the last piece while it has room, so
    // the file is not written as a million tiny pieces; appending within the capacity moves nothing.
    if (!_pieces.empty() && _pieces.back().capacity() - _pieces.back().size() >= text.size()) {
        _pieces.back() += text;
    } else if (text.size() >= PIECE / 4) {  // a pass of many elements: kept as it is, not copied
        _pieces.push_back(std::move(text));
    } else {
        std::string piece;
        piece.reserve(PIECE);
        piece += text;
        _pieces.push_back(std::move(piece));
    }
    _count += count;
}

}  // namespace core::internal
