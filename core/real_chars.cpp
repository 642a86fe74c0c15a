// Where the standard library has them.
#include "tarvelune/core/real_chars.hpp"

namespace core {

std::from_chars_result real_from_chars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}

std::to_chars_result real_to_chars_scientific(char* first, char* last, double value) {
    return std::to_chars(first, last, value, std::chars_format::scientific);
}

}  // namespace core
