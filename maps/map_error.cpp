/*
 * Builds the one-line message of a map error and keeps its parts, so that a handler can read them
 * without parsing what().
 */
#include "tarvelune/maps/map_error.hpp"

#include <utility>

namespace maps {
namespace {

std::string placed(std::size_t line, std::size_t column, const std::string& cause) {
    if (line == 0) return cause;
    std::string out = "line ";
    out.append(std::to_string(line)).append(", column ").append(std::to_string(column)).append(": ").append(cause);
    return out;
}

}  // namespace

// The base is built first, so it reads file and cause before the members move them.
MapError::MapError(std::filesystem::path file, std::size_t line, std::size_t column, std::string cause)
    : gfx::AssetError(file.string(), placed(line, column, cause)),
      _file(std::move(file)),
      _line(line),
      _column(column),
      _cause(std::move(cause)) {}

}  // namespace maps
