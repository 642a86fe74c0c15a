// The web's file system keeps files in the page's memory and cannot map one into a reserved
// range, so every file is taken as one it cannot map: read_file reads it whole instead, through
// the same parse.
#include "../internal/json_reader_mapped_text.hpp"

#include <cerrno>
#include <system_error>

namespace core::json::internal {

MappedText::MappedText(int fd) : _fd(fd) {
    if (::fstat(fd, &_before) != 0) throw std::system_error(errno, std::generic_category());
    if (!S_ISREG(_before.st_mode)) throw std::system_error(EINVAL, std::generic_category());
    throw std::system_error(ENODEV, std::generic_category());
}

MappedText::~MappedText() = default;

bool MappedText::changed() const { return true; }

void MappedText::_release_pages_before(const char*) {}

}  // namespace core::json::internal
