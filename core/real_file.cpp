#include "internal/real_file.hpp"

#include <cerrno>
#include <deque>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "internal/user_name.hpp"

namespace core::internal {
namespace {

namespace fs = std::filesystem;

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

}  // namespace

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

// Each step holds the folder it stands in, so nothing changed meanwhile can lead elsewhere.
sys::FileDescriptor open_folder(const fs::path& folder, int& error) {
    const bool absolute = folder.is_absolute();
    std::deque<std::string> names = names_of(folder);
    if (names.empty()) {
        sys::FileDescriptor whole(::open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!whole) error = errno;
        return whole;
    }
    bool rooted = absolute;  // where the walk stands when no folder above is held: the root, or "."
    sys::FileDescriptor at(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    sys::FileDescriptor above;  // the folder `at` was found in, under the name `name_in_above`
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
        sys::FileDescriptor next(::openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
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
    sys::FileDescriptor opened(above ? ::openat(above.get(), name_in_above.c_str(), READING | O_NOFOLLOW)
                                : ::open(rooted ? "/" : ".", READING));
    if (!opened) error = errno;
    return opened;
}

RealFile find_real_file(const fs::path& path, bool follow_last_link) {
    RealFile real;
    real.path = path;
    for (int hop = 0;; ++hop) {
        real.folder_error = 0;
        const fs::path folder = real.path.has_parent_path() ? real.path.parent_path() : fs::path(".");
        real.folder = internal::open_folder(folder, real.folder_error);
        real.name = real.path.filename().string();
        if (!follow_last_link || !real.folder) return real;
        // Looked at and read through one descriptor, so the link read is the link judged.
        const sys::FileDescriptor last(::openat(real.folder.get(), real.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        // Not there, or not reachable: the write itself will say why, on the path it uses.
        if (!last || ::fstat(last.get(), &info) != 0 || !S_ISLNK(info.st_mode)) return real;
        check_link(real.folder.get(), info, real.path);
        if (hop == MAX_LINK_HOPS)
            throw WriteError(WriteStep::create_temporary, ELOOP,
                             "cannot follow the links from " + path.string() + ": more than " +
                                 std::to_string(MAX_LINK_HOPS) + " in a row (a loop?)");
        const std::optional<fs::path> target = internal::link_target(last.get(), "");
        if (!target) fail(WriteStep::create_temporary, errno, "cannot follow the link " + real.path.string());
        // Not normalised: "data/../x" must go through what "data" really is, as the kernel does.
        real.path = target->is_absolute() ? *target : real.path.parent_path() / *target;
    }
}

}  // namespace core::internal
