/*
 * Gets a source file's bytes into memory, tells XML from JSON by the first character that counts,
 * and resolves the paths such a file names. A failed read comes back as a cause in words, not as
 * an exception, so that each caller can choose which file and place to blame.
 */
#include "internal/source_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarvelune/maps/tiled.hpp"
#include "tarvelune/system/file_descriptor.hpp"
#include "tarvelune/system/readable_file.hpp"

namespace maps::internal {

std::optional<std::string> read_source(const std::filesystem::path& path, SourceFile& out) {
    // Opened without blocking, so a FIFO cannot hold the load up before it is found to be one.
    const sys::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) return std::string(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return std::string(std::strerror(errno));
    if (const sys::FileKind kind = sys::kind_of(info.st_mode); kind != sys::FileKind::regular)
        return std::string(kind == sys::FileKind::directory ? "it is a folder, not a file" : "it is not a plain file");
    if (std::uintmax_t(info.st_size) > MAX_FILE_BYTES)
        return "it is " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(MAX_FILE_BYTES) +
               " a map file may be";
    out.path = path;
    // The size was bounded above, so this allocation is too; bytes appended after the fstat are
    // left out.
    out.text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < out.text.size()) {
        const ssize_t got = ::read(fd.get(), out.text.data() + done, out.text.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string(std::strerror(errno));
        if (got == 0) break;  // cut short while read: what there is, is the file
        done += static_cast<std::size_t>(got);
    }
    out.text.resize(done);
    return std::nullopt;
}

// Judges one character only and leaves malformed content to the parser: "\n {" is JSON, while an
// empty or blank text has no format.
std::optional<Format> format_of(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    if (text[first] == '<') return Format::xml;
    if (text[first] == '{') return Format::json;
    return std::nullopt;
}

// Works on the text of the paths alone, so symbolic links are not followed: "../tiles/a.tsx" named
// in "maps/town.tmx" gives "tiles/a.tsx".
std::filesystem::path beside(const std::filesystem::path& file, std::string_view relative) {
    const std::filesystem::path named{std::string(relative)};
    if (named.is_absolute()) return named.lexically_normal();
    return (file.parent_path() / named).lexically_normal();
}

}  // namespace maps::internal
