/** @file Saving a list that only grows without formatting its old elements again. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelune/core/append_only_list.hpp"
#include "tarvelune/core/json_writer.hpp"

namespace core::internal {

/// The text of the first elements of one AppendOnlyList, as a json::Writer wrote them at one
/// nesting level. Kept in pieces of about a megabyte that are only ever added to, so keeping it
/// costs one copy of the list's text and no piece is moved when the list grows.
class ListTextCache {
public:
    /// Writes the array of `view`'s elements into `out`, each by `write_element(element, writer)`.
    /// Elements whose text is kept are not written again; the others are, and their text is kept.
    /// When write_element throws, the cache is as it was and `out` is to be thrown away.
    template <typename T, typename WriteElement>
    void write(const AppendOnlyView<T>& view, json::Writer& out, WriteElement&& write_element);

    std::size_t elements() const { return _count; }  ///< how many elements' text is kept

private:
    static constexpr std::size_t PIECE = 1 << 20;
    static constexpr std::size_t ELEMENTS_PER_PASS = 4096;  ///< formatted into one piece of text

    void _start_over(std::uint64_t list, int level);
    void _keep(std::string text, std::size_t count);

    std::uint64_t _list = 0;
    int _level = -1;
    std::size_t _count = 0;
    std::vector<std::string> _pieces;
    std::vector<std::string_view> _views;
};

template <typename T, typename WriteElement>
void ListTextCache::write(const AppendOnlyView<T>& view, json::Writer& out, WriteElement&& write_element) {
    out.begin_array();
    // Elements never change once added, so what is kept of the same list at the same place holds.
    if (_list != view.list_id() || _level != out.level() || _count > view.size()) _start_over(view.list_id(), out.level());
    while (_count < view.size()) {
        const std::size_t stop = std::min(view.size(), _count + ELEMENTS_PER_PASS);
        json::Writer more = out.continue_array(_count);
        for (std::size_t i = _count; i < stop; ++i) write_element(view[i], more);
        _keep(more.take_text(), stop - _count);
    }
    _views.assign(_pieces.begin(), _pieces.end());
    out.splice_elements(_views, _count);
    out.end_array();
}

}  // namespace core::internal
