// Where the standard library lacks them: the portable version.
#include "tarvelune/core/real_chars.hpp"

#include "../internal/portable_real_chars.hpp"

namespace core {

std::from_chars_result real_from_chars(const char* first, const char* last, double& value) {
    return internal::portable_real_from_chars(first, last, value);
}

std::to_chars_result real_to_chars_scientific(char* first, char* last, double value) {
    return internal::portable_real_to_chars_scientific(first, last, value);
}

}  // namespace core
