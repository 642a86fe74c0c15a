/** @file The reader's one parse: RapidJSON's reader over a text, its events given to a Handler. */
#pragma once

#include <string_view>

#include "tarvelune/core/json_reader.hpp"

namespace core::json::internal {

class MappedText;

/// read() of `text`, which ends with a NUL that is not part of it (and, for the whitespace
/// skipping, 16 bytes of zeros or mapped pages after it). When `mapped` is the map that holds
/// the text, the pages the parser has left are given back as it goes.
void read_text(std::string_view text, Handler& handler, MappedText* mapped);

}  // namespace core::json::internal
