#include "internal/refusal.hpp"

namespace maps::internal {

Location locate(std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    Location at{1, 1};
    for (std::size_t i = 0; i < offset; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++at.line;
            at.column = 1;
        } else if ((byte & 0xC0) != 0x80) {  // a continuation byte is part of the character before
            ++at.column;
        }
    }
    return at;
}

}  // namespace maps::internal
