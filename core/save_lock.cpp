#include "tarvelune/core/save_lock.hpp"

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tarvelune/system/descriptor_limit.hpp"
#include "internal/lock_holder.hpp"
#include "internal/real_file.hpp"
#include "internal/temporary_file.hpp"
#include "internal/user_name.hpp"

namespace core {

namespace fs = std::filesystem;
using internal::find_real_file;
using internal::flock_holder;
using internal::LockHolder;
using internal::RealFile;
using internal::user_name;
using internal::WriteError;

SaveLockError::SaveLockError(const fs::path& save, const std::string& cause, bool busy_)
    : std::runtime_error(save.string() + ": " + cause), busy(busy_) {}

namespace {

// Lock files removed and made again by other games between this one's open and its lock: a few
// turns are plenty, since each turn sees a game end or begin.
constexpr int TAKE_ATTEMPTS = 20;
// A holder's line is its process id and its game's name: never longer than this.
constexpr std::size_t MAX_HOLDER_LINE = 512;

// Running out of descriptors is said as such, with the limit, for a game started under a low
// `ulimit -n`: "Too many open files" leaves the player to guess which files.
std::string cause_of(int error) {
    if (error == EMFILE) return sys::out_of_descriptors();
    return std::generic_category().message(error);
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string shown_folder(const fs::path& folder) {
    return folder.empty() || folder == "." ? ". (the working directory)" : folder.string();
}

// `text` with its control characters made harmless, for a line of its own.
std::string printable(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return shown;
}

// What the holder of a lock file wrote in it: "<process id> <game>\n".
struct HolderLine {
    pid_t pid = 0;
    std::string game;
};

// The holder's line, when the file holds a whole one.
std::optional<HolderLine> read_holder(int fd) {
    char text[MAX_HOLDER_LINE];
    const ssize_t n = ::pread(fd, text, sizeof text, 0);
    if (n <= 0) return std::nullopt;
    std::string_view line(text, static_cast<std::size_t>(n));
    if (!line.ends_with('\n')) return std::nullopt;  // cut, or being written
    line.remove_suffix(1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    HolderLine holder;
    if (std::from_chars(line.data(), line.data() + space, holder.pid).ptr != line.data() + space || holder.pid <= 0)
        return std::nullopt;
    holder.game = printable(line.substr(space + 1));
    return holder;
}

// Who holds the lock file `info` (open as `fd`, or -1 when this user may not open it), in the
// words of a refusal: the game and its process, and its user when that is another.
std::string held_by(const struct stat& info, int fd) {
    const LockHolder listed = flock_holder(info.st_dev, info.st_ino);
    std::optional<HolderLine> line = fd >= 0 ? read_holder(fd) : std::nullopt;
    // The line is the holder's own only when its process is the one the system lists: a holder
    // that has just taken the lock may not have written its own yet.
    if (line && listed.pid != 0 && line->pid != listed.pid) line.reset();
    const pid_t pid = listed.pid != 0 ? listed.pid : line ? line->pid : 0;
    std::string who = line ? line->game : std::string();
    // The file is its holder's: a game makes the lock file it takes its own.
    if (info.st_uid != ::geteuid())
        who = (who.empty() ? std::string("a game") : who) + " of user " + user_name(info.st_uid);
    else if (who.empty())
        who = "another running game";
    if (pid > 0) who += " (process " + std::to_string(pid) + ")";
    return who + " uses this save";
}

// Throws for the lock file `info` of another user, which this user may not open: busy when a
// game holds it, else the user who may remove it.
[[noreturn]] void refuse_another_users(const struct stat& info, const fs::path& shown, const fs::path& save) {
    const LockHolder listed = flock_holder(info.st_dev, info.st_ino);
    if (listed.held) throw SaveLockError(save, held_by(info, -1), true);
    const std::string whose = "its lock file " + shown.string() + " belongs to user " + user_name(info.st_uid);
    if (listed.known) throw SaveLockError(save, whose + ", and no game holds it: remove it, then start again", false);
    throw SaveLockError(save,
                        whose + ", and the system does not say whether a game holds it: if none does, remove it, "
                                "then start again",
                        false);
}

// Takes the lock file `name` in `folder` (shown as `shown`) for this process: made for this user
// alone when missing, locked, then checked to be still the file of that name, since a holder
// that ends removes its file and a game that opened it just before must not lock a file nobody
// finds any more. The holder's line is written in it. Returns nothing when no file can be made
// in the folder; throws SaveLockError when the lock cannot be had.
sys::FileDescriptor take(int folder, const std::string& name, const fs::path& shown, std::string_view game,
                         const fs::path& save) {
    for (int attempt = 0; attempt < TAKE_ATTEMPTS; ++attempt) {
        bool made = true;
        sys::FileDescriptor file(
            ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!file && errno == EEXIST) {
            made = false;
            file.reset(::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!file && errno == ENOENT) continue;  // removed by the game that held it
        }
        const auto refuse = [&](const std::string& cause) {
            if (made && file) ::unlinkat(folder, name.c_str(), 0);  // a start that fails leaves nothing
            throw SaveLockError(save, "cannot take the lock " + shown.string() + ": " + cause, false);
        };
        struct stat info {};
        if (!file) {
            const int error = errno;
            if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                // No file, and none can be made (a folder this user may not write, one on a full
                // or read-only disk, or one deleted): no save of this game can land in this
                // folder either, so there is nothing to keep apart.
                if (errno == ENOENT && (error == EACCES || error == EPERM || error == EROFS || error == ENOSPC ||
                                        error == EDQUOT || error == ENOENT))
                    return {};
                refuse(cause_of(error));
            }
            if (S_ISLNK(info.st_mode)) refuse("it is a symbolic link, and a lock file is never followed");
            if (S_ISREG(info.st_mode) && info.st_uid != ::geteuid() && (error == EACCES || error == EPERM))
                refuse_another_users(info, shown, save);
            refuse(cause_of(error));
        }
        if (::fstat(file.get(), &info) != 0) refuse(cause_of(errno));
        if (!S_ISREG(info.st_mode)) refuse("it is not a plain file");
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) throw SaveLockError(save, held_by(info, file.get()), true);
            refuse(cause_of(errno));
        }
        struct stat now {};
        if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(now, info)) continue;
        // The holder's own, and its alone: a file left by another user's crash (taken over by
        // root) becomes this user's, and nobody else may open it to lock it.
        if (info.st_uid != ::geteuid() && ::fchown(file.get(), ::geteuid(), ::getegid()) != 0) {
            // Kept as it is: the lock is held all the same.
        }
        ::fchmod(file.get(), 0600);
        // Only for the message of a game turned away: a line that cannot be written costs nothing else.
        std::string line = std::to_string(::getpid()) + " " + printable(game) + "\n";
        if (line.size() > MAX_HOLDER_LINE) line = line.substr(0, MAX_HOLDER_LINE - 1) + "\n";
        if (::ftruncate(file.get(), 0) == 0)
            [[maybe_unused]] const ssize_t written = ::pwrite(file.get(), line.data(), line.size(), 0);
        return file;
    }
    throw SaveLockError(save, "cannot take the lock " + shown.string() + ": other games keep making it anew", false);
}

// Throws SaveLockError, busy, when a game holds the lock file `name` in `folder`: one that
// started before the save's folder was made. A missing or unheld file is nothing.
void refuse_if_held(int folder, const std::string& name, const fs::path& shown, const fs::path& save) {
    const sys::FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file) {
        if ((errno == EACCES || errno == EPERM) && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && flock_holder(info.st_dev, info.st_ino).held)
            refuse_another_users(info, shown, save);
        return;
    }
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    // A shared lock is refused only while a game holds it; taken, it ends with the descriptor.
    if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw SaveLockError(save, held_by(info, file.get()), true);
}

}  // namespace

SaveLock::SaveLock(const fs::path& save, std::string_view game) : _save(save) {
    const auto refuse = [&](const std::string& cause) { throw SaveLockError(save, cause, false); };
    RealFile real;
    try {
        try {
            real = find_real_file(save);
        } catch (const WriteError& e) {
            if (e.error != ELOOP) throw;
            real = find_real_file(save, false);  // a loop: every save says so; the lock is beside the name
        }
    } catch (const WriteError& e) {
        refuse(e.what());  // a link another user planted: the game is not played through it
    }
    const bool has_folder = real.path.has_parent_path();
    const fs::path folder = has_folder ? real.path.parent_path() : fs::path(".");
    const std::string folder_name = has_folder ? folder.filename().string() : std::string();
    // A folder with a name of its own, in the folder above it, which a first start locks in.
    const bool named = !folder_name.empty() && folder_name != "." && folder_name != "..";
    const std::string first_start_name = "." + folder_name + "-" + real.name + ".lock";

    if (real.folder) {
        _name = "." + real.name + ".lock";
        _file = take(real.folder.get(), _name, folder / _name, game, save);
        _folder = std::move(real.folder);
        if (!named) return;
        try {
            // A game that started before this folder was made holds its lock in the folder above.
            RealFile above = find_real_file(folder, false);
            if (above.folder)
                refuse_if_held(above.folder.get(), first_start_name, above.path.parent_path() / first_start_name, save);
        } catch (const WriteError&) {
            // A link on the way there: no game's lock can be there either.
        } catch (...) {
            _release();
            throw;
        }
        return;
    }
    if (!named) refuse("cannot lock the folder " + shown_folder(folder) + ": " + cause_of(real.folder_error));
    RealFile above;
    try {
        above = find_real_file(folder, false);
    } catch (const WriteError& e) {
        refuse(e.what());
    }
    const fs::path above_path = above.path.parent_path();
    if (!above.folder)
        refuse("cannot lock the folder " + shown_folder(above_path) + ": " + cause_of(above.folder_error));
    _name = first_start_name;
    _file = take(above.folder.get(), _name, above_path / _name, game, save);
    _folder = std::move(above.folder);
}

SaveLock::~SaveLock() { _release(); }

void SaveLock::_release() noexcept {
    if (!_file) return;
    // Removed while still held, and only while it is this lock's file: one put in its place stays.
    struct stat mine {};
    struct stat there {};
    if (::fstat(_file.get(), &mine) == 0 && ::fstatat(_folder.get(), _name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_file(mine, there))
        ::unlinkat(_folder.get(), _name.c_str(), 0);
    _file.reset();
}

void SaveLock::remove_stale_temporaries() const { internal::remove_stale_temporaries(_save); }

}  // namespace core
