#include "tarvelune/core/atomic_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view TEMPORARY_MARK = ".tmp-";
constexpr std::size_t SUFFIX_LENGTH = 6;
constexpr int CREATE_ATTEMPTS = 100;

std::string cause_of(int error) { return std::generic_category().message(error); }

[[noreturn]] void fail(WriteStep step, int error, const std::string& what) {
    throw WriteError(step, error, what + ": " + cause_of(error));
}

// Throws the injected error when `step` is the one meant to fail.
void maybe_fault(const AtomicWriteOptions& options, WriteStep step, const std::string& what) {
    if (options.fault && options.fault->step == step) fail(step, options.fault->error, what);
}

// What a symbolic link holds, as written in it; nothing when `link` is not a readable link.
std::optional<fs::path> link_target(const fs::path& link) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
        if (n < 0) return std::nullopt;
        // A full buffer may hold a cut target: read it again with room to spare.
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return fs::path(target);
        }
        target.resize(target.size() * 2);
    }
}

// Six letters or digits from the kernel's random source; each write draws its own, so several
// threads and processes never agree on a name but by a chance O_EXCL still catches.
std::string random_suffix() {
    static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, SUFFIX_LENGTH> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        // No random source: the clock, the thread and the stack still make clashes unlikely,
        // and the exclusive create turns the rest into one more attempt.
        std::uint64_t mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            (static_cast<std::uint64_t>(::gettid()) << 32) ^ reinterpret_cast<std::uintptr_t>(&bytes);
        for (unsigned char& byte : bytes) {
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string suffix;
    for (const unsigned char byte : bytes) suffix += ALPHABET[byte % ALPHABET.size()];
    return suffix;
}

// Creates a temporary file of this write's own beside `target`; `tmp` gets its name.
int create_temporary(const fs::path& target, const AtomicWriteOptions& options, fs::path& tmp) {
    for (int attempt = 0;; ++attempt) {
        tmp = target;
        tmp += std::string(TEMPORARY_MARK) + random_suffix();
        const std::string what = "cannot create the temporary file " + tmp.string();
        maybe_fault(options, WriteStep::create_temporary, what);
        // O_NOFOLLOW and O_EXCL: whatever already has the name, a link or a file, is never
        // written through; another name is drawn instead.
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST || attempt + 1 == CREATE_ATTEMPTS) fail(WriteStep::create_temporary, errno, what);
    }
}

void write_all(int fd, std::span<const std::string_view> pieces, const AtomicWriteOptions& options,
               const std::string& what) {
    const bool faulty = options.fault && options.fault->step == WriteStep::write;
    std::size_t budget = faulty ? options.fault->after_bytes : SIZE_MAX;
    for (std::string_view piece : pieces) {
        piece = piece.substr(0, std::min(piece.size(), budget));
        budget -= piece.size();
        std::size_t done = 0;
        while (done < piece.size()) {
            const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                fail(WriteStep::write, errno, what);
            }
            done += static_cast<std::size_t>(n);
        }
    }
    if (faulty) fail(WriteStep::write, options.fault->error, what);
}

// The rename is done; a failure here only says the new name may not be on disk yet.
void sync_directory(const fs::path& target, const AtomicWriteOptions& options) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const auto not_durable = [&](int error) {
        throw WriteError(WriteStep::sync_directory, error,
                         target.string() + " is written, but flushing its folder " + dir.string() +
                             " to disk failed (" + cause_of(error) + "): it may not survive a power cut");
    };
    if (options.fault && options.fault->step == WriteStep::sync_directory) not_durable(options.fault->error);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) not_durable(errno);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // EINVAL: this file system cannot sync a directory; the rename is as safe as it can be.
    if (rc != 0 && error != EINVAL) not_durable(error);
}

}  // namespace

WriteError::WriteError(WriteStep step_, int error_, const std::string& what)
    : std::runtime_error(what), step(step_), error(error_) {}

fs::path resolve_links(const fs::path& path) {
    fs::path at = path;
    for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
        struct stat info {};
        // Not there, or not reachable: the write itself will say why, on the path it uses.
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        const std::optional<fs::path> target = link_target(at);
        if (!target) fail(WriteStep::create_temporary, errno, "cannot follow the link " + at.string());
        // Not normalised: "data/../x" must go through what "data" really is, as the kernel does.
        at = target->is_absolute() ? *target : at.parent_path() / *target;
    }
    throw WriteError(WriteStep::create_temporary, ELOOP,
                     "cannot follow the links from " + path.string() + ": more than " +
                         std::to_string(MAX_LINK_HOPS) + " in a row (a loop?)");
}

bool is_temporary_of(std::string_view name, std::string_view target_name) {
    if (!name.starts_with(target_name)) return false;
    name.remove_prefix(target_name.size());
    if (name == ".tmp") return true;
    if (!name.starts_with(TEMPORARY_MARK)) return false;
    name.remove_prefix(TEMPORARY_MARK.size());
    return name.size() == SUFFIX_LENGTH && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

void remove_stale_temporaries(const fs::path& path) {
    fs::path target;
    try {
        target = resolve_links(path);
    } catch (const WriteError&) {
        return;  // the save will say what is wrong with its links
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (is_temporary_of(it->path().filename().string(), name) && it->is_regular_file(ignored) &&
            !it->is_symlink(ignored))
            fs::remove(it->path(), ignored);
    }
}

void create_parent_directories(const fs::path& file) {
    if (!file.has_parent_path()) return;
    const fs::path dir = file.parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!ec) return;
    // A link to a missing place makes the system say "File exists", which helps nobody.
    fs::path part;
    for (const fs::path& name : dir) {
        part /= name;
        struct stat info {};
        if (::lstat(part.c_str(), &info) != 0) break;
        if (S_ISLNK(info.st_mode) && ::stat(part.c_str(), &info) != 0 && errno == ENOENT) {
            const std::optional<fs::path> target = link_target(part);
            throw WriteError(WriteStep::create_directory, ENOENT,
                             "cannot create directory " + dir.string() + ": " + part.string() +
                                 " is a symbolic link to " + (target ? target->string() : "?") +
                                 ", which does not exist");
        }
    }
    // A relative path is taken from the working folder, and nothing can be made in a deleted
    // one: the folder made again at the same place, which the user sees, is another folder.
    struct stat working {};
    if (ec.value() == ENOENT && dir.is_relative() && ::stat(".", &working) == 0 && working.st_nlink == 0) {
        throw WriteError(WriteStep::create_directory, ENOENT,
                         "cannot create directory " + dir.string() +
                             ": the folder the game was started in was deleted (a folder made since at its place "
                             "is another one)");
    }
    throw WriteError(WriteStep::create_directory, ec.value(),
                     "cannot create directory " + dir.string() + ": " + ec.message());
}

void write_file_atomically(const fs::path& path, std::string_view content, const AtomicWriteOptions& options) {
    write_file_atomically(path, std::span<const std::string_view>(&content, 1), options);
}

void write_file_atomically(const fs::path& path, std::span<const std::string_view> pieces,
                           const AtomicWriteOptions& options) {
    // Through a link, the file it leads to is replaced and the link stays.
    const fs::path target = resolve_links(path);
    fs::path tmp;
    const int fd = create_temporary(target, options, tmp);
    const std::string tmp_name = tmp.string();
    try {
        // The save keeps the permissions of the file it replaces.
        struct stat old {};
        if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
        write_all(fd, pieces, options, "cannot write the temporary file " + tmp_name);
        if (options.sync) {
            const std::string what = "cannot flush the temporary file " + tmp_name + " to disk";
            maybe_fault(options, WriteStep::sync_file, what);
            if (::fsync(fd) != 0) fail(WriteStep::sync_file, errno, what);
        }
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    try {
        const int closed = ::close(fd);  // closed even when a failure is injected
        const int error = errno;
        const std::string closing = "cannot close the temporary file " + tmp_name;
        maybe_fault(options, WriteStep::close, closing);
        if (closed != 0) fail(WriteStep::close, error, closing);
        const std::string renaming = "cannot rename " + tmp_name + " to " + target.string();
        maybe_fault(options, WriteStep::rename, renaming);
        if (::rename(tmp.c_str(), target.c_str()) != 0) fail(WriteStep::rename, errno, renaming);
    } catch (...) {
        ::unlink(tmp.c_str());  // this write's own file: nobody else has its name
        throw;
    }
    if (options.sync) sync_directory(target, options);
}

}  // namespace core
