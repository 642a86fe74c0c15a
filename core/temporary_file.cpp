#include "internal/temporary_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "internal/real_file.hpp"
#include "tarvelune/system/system_calls.hpp"

namespace core::internal {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view TEMPORARY_MARK = ".tmp-";
constexpr std::size_t SUFFIX_LENGTH = 6;

// Six letters or digits from the kernel's random source; each write draws its own, so several
// threads and processes never agree on a name but by a chance O_EXCL still catches.
std::string random_suffix() {
    static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, SUFFIX_LENGTH> bytes{};
    if (!sys::random_bytes(bytes.data(), bytes.size())) {
        // No random source: the clock, the thread and the stack still make clashes unlikely,
        // and the exclusive create turns the rest into one more attempt.
        std::uint64_t mix = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                            (static_cast<std::uint64_t>(sys::thread_number()) << 32) ^ reinterpret_cast<std::uintptr_t>(&bytes);
        for (unsigned char& byte : bytes) {
            mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
            byte = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string suffix;
    for (const unsigned char byte : bytes) suffix += ALPHABET[byte % ALPHABET.size()];
    return suffix;
}

// Whether the file open as `fd` is a cut write: empty, or not ending with a closing brace.
bool is_cut_write(int fd, off_t size) {
    if (size == 0) return true;
    char last = 0;
    return ::pread(fd, &last, 1, size - 1) == 1 && last != '}';
}

}  // namespace

sys::FileDescriptor create_temporary(int folder, int folder_error, const fs::path& target,
                                     const AtomicWriteOptions& options, fs::path& tmp, std::string& tmp_name) {
    for (int attempt = 0;; ++attempt) {
        tmp_name = target.filename().string() + std::string(TEMPORARY_MARK) + random_suffix();
        tmp = target.parent_path() / tmp_name;
        const std::string what = "cannot create the temporary file " + tmp.string();
        maybe_fault(options, WriteStep::create_temporary, what);
        if (folder_error != 0) fail(WriteStep::create_temporary, folder_error, what);
        // O_NOFOLLOW and O_EXCL: whatever already has the name, a link or a file, is never
        // written through; another name is drawn instead.
        sys::FileDescriptor fd(::openat(folder, tmp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd) return fd;
        if (errno != EEXIST || attempt + 1 == CREATE_ATTEMPTS) fail(WriteStep::create_temporary, errno, what);
    }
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
    RealFile real;
    try {
        real = find_real_file(path);
    } catch (const WriteError&) {
        return;  // the save will say what is wrong with its links
    }
    if (!real.folder) return;
    // The folder's entries are read through a descriptor of their own: closedir closes it.
    DIR* const listing = ::fdopendir(::fcntl(real.folder.get(), F_DUPFD_CLOEXEC, 0));
    if (listing == nullptr) return;
    ::rewinddir(listing);
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing))
        if (is_temporary_of(entry->d_name, real.name)) candidates.emplace_back(entry->d_name);
    ::closedir(listing);
    const int folder = real.folder.get();
    for (const std::string& entry : candidates) {
        // Opened without following a link, and judged on what was opened.
        const sys::FileDescriptor file(::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!file || ::fstat(file.get(), &info) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1) continue;
        if (!is_cut_write(file.get(), info.st_size)) continue;
        struct stat still {};
        if (::fstatat(folder, entry.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 && still.st_ino == info.st_ino &&
            still.st_dev == info.st_dev)
            ::unlinkat(folder, entry.c_str(), 0);
    }
}

}  // namespace core::internal
