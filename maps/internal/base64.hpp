/** @file Base64, as Tiled writes a layer's data: the standard alphabet, padded, white space allowed. */
#pragma once

#include <string>
#include <string_view>

namespace maps::internal {

/// The bytes `text` encodes. White space anywhere is skipped; the final group may be padded with
/// '=' or left short. Throws Refusal naming the first character that cannot be base64, or a
/// final group of one character, or padding before the end.
std::string decode_base64(std::string_view text);

}  // namespace maps::internal
