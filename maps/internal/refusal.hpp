/** @file What is wrong with a map, before the reader says where. */
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace maps::internal {

/// A fault told by a piece that knows no file (decoding, decompressing, parsing a value): the
/// reader that called it names the file and the place, and throws MapError.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A place in a text, both from 1; columns are counted in UTF-8 characters.
struct Location {
    std::size_t line = 0;    ///< from 1; 0 for no place
    std::size_t column = 0;  ///< from 1; 0 for no place
};

/// Where byte `offset` of `text` is (past the end: the end).
Location locate(std::string_view text, std::size_t offset);

}  // namespace maps::internal
