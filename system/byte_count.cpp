/*
 * Turns byte counts into text by dividing by 2^20, exactly or rounded up.
 */
#include "tarvelune/system/byte_count.hpp"

namespace sys {

std::string bytes_in_words(std::uint64_t bytes) {
    std::string words = std::to_string(bytes) + " bytes";
    if (bytes % MEBIBYTE == 0) words += " (" + std::to_string(bytes / MEBIBYTE) + " MiB)";
    return words;
}

std::string mebibytes_in_words(std::uint64_t bytes) {
    // The 1 is added after the division and only on a remainder, so it cannot overflow: 1048577
    // gives 2, 0 gives 0.
    return std::to_string(bytes / MEBIBYTE + (bytes % MEBIBYTE != 0 ? 1 : 0)) + " MiB";
}

}  // namespace sys
