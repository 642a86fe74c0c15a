#include "internal/text_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarvelune/system/byte_count.hpp"
#include "tarvelune/system/readable_file.hpp"

namespace core::internal {
namespace {

[[noreturn]] void fail(int error) {
    throw ReadError("cannot read: " + std::generic_category().message(error));
}

// Refuses what is not a regular file of at most `max_size` bytes.
void check(const struct stat& info, std::uint64_t max_size) {
    if (const sys::FileKind kind = sys::kind_of(info.st_mode); kind != sys::FileKind::regular)
        throw ReadError("cannot read: it is " + std::string(sys::in_words(kind)) + ", not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > max_size)
        throw ReadError("cannot read: the file is too large: " + std::to_string(info.st_size) +
                        " bytes, more than the limit of " + sys::bytes_in_words(max_size));
}

}  // namespace

std::optional<sys::FileDescriptor> open_for_reading(const std::filesystem::path& path, std::uint64_t max_size) {
    // Looked at before it is opened: opening a device may already do something.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // ENOTDIR: a parent is a plain file, so there is no such file either.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        fail(errno);
    }
    check(info, max_size);

    // O_NONBLOCK: should a FIFO take the file's place meanwhile, the open does not wait for a
    // writer; it is refused just below. It changes nothing for a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        fail(errno);
    }
    sys::FileDescriptor file(fd);
    if (::fstat(fd, &info) != 0) fail(errno);
    check(info, max_size);
    return file;
}

}  // namespace core::internal
