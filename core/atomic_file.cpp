#include "internal/atomic_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/stat.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarvelune/core/file_descriptor.hpp"
#include "tarvelune/core/persistence.hpp"
#include "internal/user_name.hpp"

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

// Lets a test act just before `step`, then throws the injected error when `step` is the one
// meant to fail.
void maybe_fault(const AtomicWriteOptions& options, WriteStep step, const std::string& what) {
    if (options.before_step) options.before_step(step);
    if (options.fault && options.fault->step == step) fail(step, options.fault->error, what);
}

// What a symbolic link holds, as written in it; nothing when `name` in `folder` is not a
// readable link. An empty name reads the link `folder` itself is open on (O_PATH).
std::optional<fs::path> link_target(int folder, const char* name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name, target.data(), target.size());
        if (n < 0) return std::nullopt;
        // A full buffer may hold a cut target: read it again with room to spare.
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return fs::path(target);
        }
        target.resize(target.size() * 2);
    }
}

// How a folder is shown in a message: the working directory by name, as "." alone says little.
std::string shown_folder(const fs::path& folder) {
    return folder.empty() || folder == "." ? ". (the working directory)" : folder.string();
}

// Refuses to follow the link `shown`, found in `folder` and described by `link`, when another
// user (but root, who can do anything anyway) made it where others could: in a folder that
// others may write or that belongs to another user. Such a link could lead the save onto any
// file of this user's.
void check_link(int folder, const struct stat& link, const fs::path& shown) {
    const uid_t me = ::geteuid();
    if (link.st_uid == me || link.st_uid == 0) return;
    struct stat holder {};
    if (::fstat(folder, &holder) != 0)
        fail(WriteStep::create_temporary, errno, "cannot look at the folder of " + shown.string());
    const bool others_own = holder.st_uid != me && holder.st_uid != 0;
    const bool others_write = (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (!others_own && !others_write) return;
    const std::string where = shown_folder(shown.parent_path());
    throw WriteError(WriteStep::create_temporary, EACCES,
                     "not following the symbolic link " + shown.string() + ": it belongs to user " +
                         user_name(link.st_uid) + ", and its folder " + where +
                         (others_own ? " belongs to user " + user_name(holder.st_uid)
                                     : std::string(" may be written by other users")));
}

// The names of `path` after its root, in order.
std::deque<std::string> names_of(const fs::path& path) {
    std::deque<std::string> names;
    for (const fs::path& part : path.relative_path())
        if (!part.empty()) names.push_back(part.string());
    return names;
}

// Opens `folder` for reading as the system would reach it, one name at a time from the root or
// the working folder, with every link on the way looked at (check_link) before it is followed.
// Each step holds the folder it stands in, so nothing changed meanwhile can lead elsewhere.
// On a name that is missing or cannot be passed, returns nothing and sets `error`.
FileDescriptor open_folder(const fs::path& folder, int& error) {
    const bool absolute = folder.is_absolute();
    std::deque<std::string> names = names_of(folder);
    if (names.empty()) {
        FileDescriptor whole(::open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!whole) error = errno;
        return whole;
    }
    bool rooted = absolute;  // where the walk stands when no folder above is held: the root, or "."
    FileDescriptor at(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    FileDescriptor above;  // the folder `at` was found in, under the name `name_in_above`
    std::string name_in_above;
    fs::path walked = absolute ? fs::path("/") : fs::path();
    int hops = 0;
    while (!names.empty()) {
        if (!at) {
            error = errno;
            return {};
        }
        const std::string name = std::move(names.front());
        names.pop_front();
        // O_PATH | O_NOFOLLOW: what has the name, a link included, only to be looked at.
        FileDescriptor next(::openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!next || ::fstat(next.get(), &info) != 0) {
            error = errno;
            return {};
        }
        if (S_ISLNK(info.st_mode)) {
            check_link(at.get(), info, walked / name);
            const std::optional<fs::path> target = link_target(next.get(), "");
            if (!target || ++hops > MAX_LINK_HOPS) {
                error = target ? ELOOP : errno;
                return {};
            }
            // The target's names are taken from the link's own folder, or from the root.
            std::deque<std::string> more = names_of(*target);
            names.insert(names.begin(), more.begin(), more.end());
            if (target->is_absolute()) {
                at.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                above.reset();
                rooted = true;
                walked = "/";
            }
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            error = ENOTDIR;
            return {};
        }
        above = std::move(at);
        at = std::move(next);
        name_in_above = name;
        walked /= name;
    }
    // What only finds things cannot be read or flushed: the folder is opened again, from the
    // folder it was found in, without following anything.
    constexpr int READING = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    FileDescriptor opened(above ? ::openat(above.get(), name_in_above.c_str(), READING | O_NOFOLLOW)
                                : ::open(rooted ? "/" : ".", READING));
    if (!opened) error = errno;
    return opened;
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

// Creates a temporary file of this write's own in `folder`, beside `target`; `tmp` gets its
// path and `tmp_name` its name in the folder.
// `folder_error` is why the folder could not be opened, if it could not.
FileDescriptor create_temporary(int folder, int folder_error, const fs::path& target, const AtomicWriteOptions& options,
                                fs::path& tmp, std::string& tmp_name) {
    for (int attempt = 0;; ++attempt) {
        tmp_name = target.filename().string() + std::string(TEMPORARY_MARK) + random_suffix();
        tmp = target.parent_path() / tmp_name;
        const std::string what = "cannot create the temporary file " + tmp.string();
        maybe_fault(options, WriteStep::create_temporary, what);
        if (folder_error != 0) fail(WriteStep::create_temporary, folder_error, what);
        // O_NOFOLLOW and O_EXCL: whatever already has the name, a link or a file, is never
        // written through; another name is drawn instead.
        FileDescriptor fd(::openat(folder, tmp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd) return fd;
        if (errno != EEXIST || attempt + 1 == CREATE_ATTEMPTS) fail(WriteStep::create_temporary, errno, what);
    }
}

FileIdentity identity_from(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

// Whether what has `name` in `folder` now is another file than `only` expects. A missing file
// is fine: nothing is lost by writing it. A name that cannot be looked at is left to the rename,
// which says why.
bool changed_since(int folder, const std::string& name, const ReplaceOnly& only) {
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return !only.file || identity_from(now) != *only.file;
}

// Renames `from` to `to` in `folder` unless `to` exists; false (errno EEXIST) when it does.
bool rename_without_replacing(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without RENAME_NOREPLACE: a second name made exclusively, then the first
    // dropped, is the same where hard links exist.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) {
        ::unlinkat(folder, from.c_str(), 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    struct stat taken {};
    if (::fstatat(folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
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
void sync_directory(int folder, const fs::path& target, const fs::path& written, const AtomicWriteOptions& options) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const auto not_durable = [&](int error) {
        throw WriteError(WriteStep::sync_directory, error,
                         written.string() + " is written, but flushing its folder " + dir.string() +
                             " to disk failed (" + cause_of(error) + "): it may not survive a power cut");
    };
    if (options.before_step) options.before_step(WriteStep::sync_directory);
    if (options.fault && options.fault->step == WriteStep::sync_directory) not_durable(options.fault->error);
    // EINVAL: this file system cannot sync a directory; the rename is as safe as it can be.
    if (::fsync(folder) != 0 && errno != EINVAL) not_durable(errno);
}

// Flushes the folder `dir` to disk, for a folder just made in it; a failure is not worth a
// word of its own: the save's flush of its own folder comes next and says the same.
void sync_folder(const fs::path& dir) {
    const FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.get());
}

// Whether the file open as `fd` is a cut write: empty, or not ending with a closing brace.
bool is_cut_write(int fd, off_t size) {
    if (size == 0) return true;
    char last = 0;
    return ::pread(fd, &last, 1, size - 1) == 1 && last != '}';
}

}  // namespace

WriteError::WriteError(WriteStep step_, int error_, const std::string& what)
    : std::runtime_error(what), step(step_), error(error_) {}

FileIdentity identity_of(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw std::system_error(errno, std::generic_category(), "fstat");
    return identity_from(info);
}

RealFile find_real_file(const fs::path& path, bool follow_last_link) {
    RealFile real;
    real.path = path;
    for (int hop = 0;; ++hop) {
        real.folder_error = 0;
        const fs::path folder = real.path.has_parent_path() ? real.path.parent_path() : fs::path(".");
        real.folder = open_folder(folder, real.folder_error);
        real.name = real.path.filename().string();
        if (!follow_last_link || !real.folder) return real;
        // Looked at and read through one descriptor, so the link read is the link judged.
        const FileDescriptor last(::openat(real.folder.get(), real.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        // Not there, or not reachable: the write itself will say why, on the path it uses.
        if (!last || ::fstat(last.get(), &info) != 0 || !S_ISLNK(info.st_mode)) return real;
        check_link(real.folder.get(), info, real.path);
        if (hop == MAX_LINK_HOPS)
            throw WriteError(WriteStep::create_temporary, ELOOP,
                             "cannot follow the links from " + path.string() + ": more than " +
                                 std::to_string(MAX_LINK_HOPS) + " in a row (a loop?)");
        const std::optional<fs::path> target = link_target(last.get(), "");
        if (!target) fail(WriteStep::create_temporary, errno, "cannot follow the link " + real.path.string());
        // Not normalised: "data/../x" must go through what "data" really is, as the kernel does.
        real.path = target->is_absolute() ? *target : real.path.parent_path() / *target;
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
        const FileDescriptor file(::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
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

std::optional<std::string> why_not_replaceable(const fs::path& path) {
    RealFile real;
    try {
        real = find_real_file(path);
    } catch (const WriteError&) {
        return std::nullopt;  // each save says what is wrong with the links
    }
    struct statx info {};
    if (!real.folder ||
        ::statx(real.folder.get(), real.name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) != 0)
        return std::nullopt;
    if ((info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0 || (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) == 0)
        return std::nullopt;
    if (!S_ISREG(info.stx_mode)) return std::nullopt;  // a mounted folder where the save goes: the save says why
    return std::string("it is a mount point of its own (one file mounted there), and the system lets nothing be "
                       "renamed onto it, so no save could replace it: mount the folder that holds it instead");
}

void create_parent_directories(const fs::path& file) {
    if (!file.has_parent_path()) return;
    const fs::path dir = file.parent_path();
    // The part that exists is walked as a save walks it, so no folder is made through a link
    // another user planted; where it ends (a missing part) is said below.
    int unused = 0;
    open_folder(dir, unused);
    // Made one at a time, so the folder each new one is made in can be flushed: a power cut
    // must not lose a new data folder with the save in it.
    std::vector<fs::path> made;
    std::error_code ec;
    fs::path part;
    for (const fs::path& name : dir) {
        part /= name;
        if (::mkdir(part.c_str(), 0777) == 0) {
            made.push_back(part);
            continue;
        }
        if (errno != EEXIST) {
            ec.assign(errno, std::generic_category());
            break;
        }
        // There already: a folder (or a link to one) is fine; a dangling link is said below.
        struct stat info {};
        const int found = ::stat(part.c_str(), &info) == 0 ? 0 : errno;
        if (found != 0 || !S_ISDIR(info.st_mode)) {
            ec.assign(found != 0 ? found : ENOTDIR, std::generic_category());
            break;
        }
    }
    if (!ec) {
        for (const fs::path& folder : made) sync_folder(folder.parent_path());
        return;
    }
    // A link to a missing place makes the system say "File exists", which helps nobody.
    part.clear();
    for (const fs::path& name : dir) {
        part /= name;
        struct stat info {};
        if (::lstat(part.c_str(), &info) != 0) break;
        if (S_ISLNK(info.st_mode) && ::stat(part.c_str(), &info) != 0 && errno == ENOENT) {
            const std::optional<fs::path> target = link_target(AT_FDCWD, part.c_str());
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

Written write_file_atomically(const fs::path& path, std::string_view content, const AtomicWriteOptions& options,
                              const ReplaceOnly* only) {
    return write_file_atomically(path, std::span<const std::string_view>(&content, 1), options, only);
}

Written write_file_atomically(const fs::path& path, std::span<const std::string_view> pieces,
                              const AtomicWriteOptions& options, const ReplaceOnly* only) {
    // Through a link, the file it leads to is replaced and the link stays. The folder is opened
    // once: should a link on the way change during the write, the temporary file, the rename
    // and the flush all stay in the folder the write began in.
    const RealFile real = find_real_file(path, only == nullptr || only->follow_last_link);
    const fs::path& target = real.path;
    const std::string& name = real.name;
    const FileDescriptor& folder = real.folder;
    const int folder_error = real.folder_error;  // said as the temporary file's failure
    fs::path tmp;
    std::string tmp_name;
    FileDescriptor fd = create_temporary(folder.get(), folder_error, target, options, tmp, tmp_name);
    const std::string shown_tmp = tmp.string();
    const auto drop_temporary = [&] { ::unlinkat(folder.get(), tmp_name.c_str(), 0); };
    try {
        // The save keeps the permissions of the file it replaces.
        struct stat old {};
        if (::fstatat(folder.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
            ::fchmod(fd.get(), old.st_mode & 07777);
        write_all(fd.get(), pieces, options, "cannot write the temporary file " + shown_tmp);
        if (options.sync) {
            const std::string what = "cannot flush the temporary file " + shown_tmp + " to disk";
            maybe_fault(options, WriteStep::sync_file, what);
            if (::fsync(fd.get()) != 0) fail(WriteStep::sync_file, errno, what);
        }
        // The rename's own replacement changes the inode's change time, not what identity_of
        // reads, so the identity is taken now, while nothing else can write this file.
    } catch (...) {
        fd.reset();
        drop_temporary();
        throw;
    }
    Written written{target, {}, false};
    try {
        written.identity = identity_of(fd.get());
        const int closed = fd.reset();  // closed even when a failure is injected
        const int error = errno;
        const std::string closing = "cannot close the temporary file " + shown_tmp;
        maybe_fault(options, WriteStep::close, closing);
        if (closed != 0) fail(WriteStep::close, error, closing);
        std::string renaming = "cannot rename " + shown_tmp + " to " + target.string();
        maybe_fault(options, WriteStep::rename, renaming);
        // Looked at as late as can be, right before the rename: the file must still be the
        // one this writer knows, or it is another program's and stays as it is.
        if (only && changed_since(folder.get(), name, *only)) {
            for (int attempt = 1;; ++attempt) {
                const std::string copy = only->conflict_name(name, attempt);
                written.path = target.parent_path() / copy;
                if (rename_without_replacing(folder.get(), tmp_name, copy)) break;
                if (errno != EEXIST || attempt == CREATE_ATTEMPTS)
                    fail(WriteStep::rename, errno, "cannot rename " + shown_tmp + " to " + written.path.string());
            }
            written.conflict = true;
        } else if (::renameat(folder.get(), tmp_name.c_str(), folder.get(), name.c_str()) != 0) {
            const int rename_error = errno;
            if (rename_error == EBUSY) {
                if (const std::optional<std::string> why = why_not_replaceable(target))
                    throw WriteError(WriteStep::rename, EBUSY, renaming + ": " + *why);
            }
            fail(WriteStep::rename, rename_error, renaming);
        }
    } catch (...) {
        drop_temporary();  // this write's own file: nobody else has its name
        throw;
    }
    if (options.sync) {
        try {
            sync_directory(folder.get(), target, written.path, options);
        } catch (WriteError& e) {
            e.written = written;
            throw;
        }
    }
    return written;
}

}  // namespace core
