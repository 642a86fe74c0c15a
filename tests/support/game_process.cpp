/*
 * Starts a game as a child process with a chosen environment, captures its output in files or
 * through a pipe, and follows it to its end. The constructor prepares files, strings and pointer
 * arrays first, then forks; the child sets up descriptors, signals, limits, mount and user before
 * execve. The stored ending ties the rest together: running() reaps the child and records it,
 * wait_for_exit() loops on running(), and the destructor kills a game that still runs. Once an
 * ending is stored, running() does not wait on the pid again, which the system may have given to
 * another process.
 */
#include "tests/support/game_process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace support {
namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

// The sanitizer build's leak check runs at exit. The display libraries below SDL keep caches
// they never free on some systems; those are theirs, not the game's, so only they are excused
// (SDL itself is not: a leak through it is the game's).
constexpr const char* LEAK_SUPPRESSIONS =
    "leak:libX11.so\n"
    "leak:libxcb.so\n"
    "leak:libXext.so\n"
    "leak:libXcursor.so\n"
    "leak:libXi.so\n"
    "leak:libXrandr.so\n"
    "leak:libXss.so\n"
    "leak:libXxf86vm.so\n"
    "leak:libXfixes.so\n"
    "leak:libxkbcommon.so\n"
    "leak:libdbus-1.so\n"
    "leak:libGLX\n"
    "leak:libGL.so\n"
    "leak:libEGL\n"
    "leak:libglib-2.0.so\n";

// Where the X server's cookie is, for a client that is not this user.
std::optional<fs::path> cookie_file() {
    // A set XAUTHORITY wins without a look at the disk; the file in the home folder counts only if
    // it exists.
    if (const char* path = std::getenv("XAUTHORITY"); path && *path) return fs::path(path);
    if (const char* home = std::getenv("HOME"); home && *home) {
        fs::path path = fs::path(home) / ".Xauthority";
        if (fs::exists(path)) return path;
    }
    return std::nullopt;
}

void give_to_nobody(const fs::path& root) {
    if (chown(root.c_str(), NOBODY, NOBODY) != 0) throw std::runtime_error("cannot chown " + root.string());
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // lchown changes a symbolic link itself, so a link in the folder does not hand over a file
        // outside it.
        if (lchown(entry.path().c_str(), NOBODY, NOBODY) != 0)
            throw std::runtime_error("cannot chown " + entry.path().string());
    }
}

int open_capture(const fs::path& path) {
    // Close-on-exec keeps this descriptor out of other programs the test starts. The copies that
    // dup2 makes for the game do not carry the flag.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    return fd;
}

// Appends "exec <CLOCK_MONOTONIC ns>\n" to the log, in the child between fork and exec: only
// async-signal-safe calls, so the number is written out by hand rather than by snprintf.
bool stamp_exec(const char* log) {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return false;
    unsigned long long nanos = static_cast<unsigned long long>(now.tv_sec) * 1'000'000'000ULL +
                               static_cast<unsigned long long>(now.tv_nsec);
    // A 64-bit number has at most 20 digits, so 24 is enough here, and the line needs at most 5 +
    // 20 + 1 = 26 of its 32 bytes.
    char digits[24];
    std::size_t count = 0;
    // Digits come out lowest first: 120 is stored as 0, 2, 1 and copied back in reverse. The do
    // loop makes a zero give one digit.
    do {
        digits[count++] = static_cast<char>('0' + nanos % 10);
        nanos /= 10;
    } while (nanos != 0);
    char line[32] = {'e', 'x', 'e', 'c', ' '};
    std::size_t length = 5;
    while (count > 0) line[length++] = digits[--count];
    line[length++] = '\n';
    // Appending keeps the stamps of earlier starts. The file is opened after the change of user,
    // so the game's user must be allowed to write it.
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = write(fd, line, length) == static_cast<ssize_t>(length);
    close(fd);
    return written;
}

}  // namespace

// Tries the real thing in a child, since unshare would otherwise move the test runner itself into
// a new mount namespace. A scratch file is bound onto itself, and the exit status carries the
// answer back.
bool can_mount_privately() {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        char file[] = "/tmp/tarvelune-mount-XXXXXX";
        const int fd = mkstemp(file);
        if (fd < 0) _exit(1);
        close(fd);
        const bool mounted = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             mount(file, file, nullptr, MS_BIND, nullptr) == 0;
        if (mounted) umount(file);
        unlink(file);
        _exit(mounted ? 0 : 1);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::ostream& operator<<(std::ostream& out, const Ending& ending) {
    if (ending.signalled) return out << "killed by signal " << ending.value << " (" << strsignal(ending.value) << ')';
    return out << "exit status " << ending.value;
}

// Follows the shell's convention: a game killed by SIGKILL, signal 9, gives 137.
int shell_status(const Ending& ending) { return ending.signalled ? 128 + ending.value : ending.value; }

GameProcess::GameProcess(const GameDir& dir, const GameOptions& options, const std::string& capture_suffix)
    : GameProcess(dir.work(), dir.root(), options, capture_suffix) {}

GameProcess::GameProcess(const fs::path& work_dir, const fs::path& captures, const GameOptions& options,
                         const std::string& capture_suffix)
    : _out(captures / ("stdout" + capture_suffix + ".txt")), _err(captures / ("stderr" + capture_suffix + ".txt")) {
    if (options.program.empty()) throw std::runtime_error("no program to run");
    const fs::path suppressions = captures / "lsan-suppressions.txt";
    write_file(suppressions, LEAK_SUPPRESSIONS);

    // Only root can change user, so a request made by an ordinary user runs the game as that user.
    const bool drop_root = options.unprivileged && geteuid() == 0;
    _unprivileged = drop_root;
    std::optional<fs::path> cookie;
    if (drop_root) {
        if (const auto original = cookie_file()) {
            // The copy lies in the captures folder, so give_to_nobody makes the game's user its
            // owner. That user can then read it despite the owner-only permissions, and the
            // original keeps its owner.
            cookie = captures / "Xauthority";
            fs::copy_file(*original, *cookie, fs::copy_options::overwrite_existing);
            fs::permissions(*cookie, fs::perms::owner_read | fs::perms::owner_write);
        }
    }

    // The environment is this process's own, less DEBUG, which only the options decide.
    std::vector<std::string> environment;
    // Variables that are set again further down are left out here, so that the game does not get
    // two entries of one name.
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        if (variable.starts_with("DEBUG=") || variable.starts_with("LSAN_OPTIONS=")) continue;
        if ((options.no_display || options.display) && variable.starts_with("DISPLAY=")) continue;
        if (cookie && variable.starts_with("XAUTHORITY=")) continue;
        // A change of the form NAME=value replaces the variable, while a bare NAME only removes
        // it: both are dropped here, and only entries with an equals sign are added after the
        // loop. Comparing with the equals sign included keeps a change to PATH from touching
        // PATH_INFO.
        const bool changed = std::any_of(options.environment.begin(), options.environment.end(), [&](const std::string& change) {
            const std::string name = change.substr(0, change.find('='));
            return variable.starts_with(name + "=");
        });
        if (changed) continue;
        // The option is appended after a colon, so the settings already in the variable stay in
        // force.
        if (!options.leak_check && variable.starts_with("ASAN_OPTIONS=")) {
            environment.push_back(std::string(variable) + ":detect_leaks=0");
            continue;
        }
        environment.emplace_back(variable);
    }
    for (const std::string& change : options.environment) {
        if (change.find('=') != std::string::npos) environment.push_back(change);
    }
    if (options.debug) environment.push_back("DEBUG=" + *options.debug);
    if (options.display) environment.push_back("DISPLAY=" + *options.display);
    environment.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string() + ":print_suppressions=0");
    // Covers a parent without the variable; an inherited one is dealt with in the loop above.
    if (!options.leak_check && !std::getenv("ASAN_OPTIONS")) environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    if (cookie) environment.push_back("XAUTHORITY=" + cookie->string());

    const int out_fd = open_capture(_out);
    int err_fd = -1;
    if (options.stderr_to_pipe) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        _err_pipe = ends[0];
        err_fd = ends[1];
    } else {
        err_fd = open_capture(_err);
    }
    if (drop_root) {
        // Done once the suppressions file, the cookie copy and the capture files exist, so that
        // they all change owner.
        give_to_nobody(captures);
        give_to_nobody(work_dir);  // again when it is inside the captures folder, which does no harm
    }

    // Everything the child needs is ready before fork: after it, only system calls.
    std::vector<char*> envp;
    // These pointers lead into the strings of the environment vector, which must not be changed or
    // resized from here until the fork.
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = options.program.string();
    std::vector<std::string> words = options.arguments;
    std::vector<char*> argv{program.data()};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string work = work_dir.string();
    const int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const std::vector<int> closed = options.closed_descriptors;
    const std::vector<int> ignored = options.ignored_signals;
    const std::optional<rlimit> size_limit =
        options.file_size_limit ? std::optional<rlimit>(rlimit{*options.file_size_limit, *options.file_size_limit})
                                : std::nullopt;
    const std::optional<rlimit> descriptor_limit =
        options.descriptor_limit ? std::optional<rlimit>(rlimit{*options.descriptor_limit, *options.descriptor_limit})
                                 : std::nullopt;
    const std::string mount_source = options.mounted_over_save ? options.mounted_over_save->string() : "";
    const std::string mount_target = save_file_in(work_dir).string();
    const std::string stamp_log = options.exec_stamp_log ? options.exec_stamp_log->string() : "";

    _pid = fork();
    if (_pid < 0) throw std::runtime_error("cannot fork");
    // A failure in the child shows up as an ordinary exit status: 125 for the mount, 126 for the
    // other checked steps, 127 when execve returns, which it does only on failure.
    if (_pid == 0) {
        if (dup2(null_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
        // Closes from 3 upwards, after dup2 has put the standard three in place. The descriptors a
        // test wants closed, which may be among those three, follow.
        syscall(SYS_close_range, 3U, ~0U, 0U);
        for (const int fd : closed) close(fd);
        // The game starts as from a shell, whatever the test runner's own signal set-up, less
        // what the test ignores on purpose.
        for (int signal_number = 1; signal_number <= SIGRTMAX; ++signal_number) {
            if (signal_number != SIGKILL && signal_number != SIGSTOP) signal(signal_number, SIG_DFL);
        }
        // An ignored signal stays ignored across execve, unlike a handler. This has to follow the
        // loop above, which would set it back to the default.
        for (const int signal_number : ignored) signal(signal_number, SIG_IGN);
        if (size_limit && setrlimit(RLIMIT_FSIZE, &*size_limit) != 0) _exit(126);
        if (descriptor_limit && setrlimit(RLIMIT_NOFILE, &*descriptor_limit) != 0) _exit(126);
        sigset_t none;
        // The mask of blocked signals is also inherited through execve, so it is emptied for the
        // game.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Mounting needs root's rights, so it comes before the change of user. Making the tree
        // private first keeps the bind mount from spreading back to the test runner's namespace.
        if (!mount_source.empty() &&
            (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount(mount_source.c_str(), mount_target.c_str(), nullptr, MS_BIND, nullptr) != 0))
            _exit(125);
        if (chdir(work.c_str()) != 0) _exit(126);
        if (drop_root && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) _exit(126);
        // The last step before execve, so the set-up above does not count in a time measured from
        // the stamp.
        if (!stamp_log.empty() && !stamp_exec(stamp_log.c_str())) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out_fd);
    // With stderr on a pipe, the parent has to drop its copy of the write end, or read_err_line
    // would not see the end of the pipe when the game exits.
    close(err_fd);
    close(null_fd);
    // The child is not reaped before running() sees it end, so the descriptor names this game.
    // (By its system call: some C libraries declare pidfd_open without C linkage for C++.)
    _pidfd = static_cast<int>(syscall(SYS_pidfd_open, _pid, 0U));
}

// Calling running() first reaps a game that has already ended, so the kill goes only to a child
// not yet reaped, whose pid still belongs to it.
GameProcess::~GameProcess() {
    if (running()) {
        kill(_pid, SIGKILL);
        int status = 0;
        waitpid(_pid, &status, 0);
    }
    if (_pidfd >= 0) close(_pidfd);
    close_err_pipe();
}

bool GameProcess::running() {
    if (_ending) return false;
    int status = 0;
    const pid_t done = waitpid(_pid, &status, WNOHANG);
    if (done != _pid) return true;
    _ending = WIFSIGNALED(status) ? Ending{true, WTERMSIG(status)} : Ending::exited(WEXITSTATUS(status));
    return false;
}

// On a timeout the game is killed and nothing is returned, but the ending is still recorded, so
// later calls and the destructor do not wait for it a second time.
std::optional<Ending> GameProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        // Rounded up, so that 0.4 ms left counts as 1 and the game is not killed before its
        // deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(_pid, SIGKILL);
            int status = 0;
            waitpid(_pid, &status, 0);
            _ending = Ending{true, SIGKILL};
            return std::nullopt;
        }
        // Woken the moment the game ends, so that the time to its end can be measured.
        pollfd ended{_pidfd, POLLIN, 0};
        // The process descriptor becomes readable when the game ends. Without one, or when poll
        // fails, the loop falls back to short sleeps.
        if (_pidfd < 0 || poll(&ended, 1, int(std::min<long long>(left.count(), INT_MAX))) < 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return _ending;
}

std::string GameProcess::out() const { return read_file_or_empty(_out); }
std::string GameProcess::err() const { return _err_pipe >= 0 ? std::string() : read_file_or_empty(_err); }

// Returns what has arrived when the time runs out or the pipe ends, so a result without a final
// newline is an incomplete line.
std::string GameProcess::read_err_line(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (_err_pipe >= 0 && !line.ends_with('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{_err_pipe, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) break;
        // Reading one byte at a time leaves whatever follows the newline in the pipe for the next
        // call.
        char byte = 0;
        if (read(_err_pipe, &byte, 1) != 1) break;
        line += byte;
    }
    return line;
}

bool GameProcess::lower_limit(int resource, unsigned long value) {
    const rlimit limit{value, value};
    if (!_unprivileged) return prlimit(_pid, static_cast<__rlimit_resource>(resource), &limit, nullptr) == 0;
    // Root without CAP_SYS_RESOURCE may not touch another user's limits, but that user may
    // lower its own: done from a child that becomes the game's user.
    const pid_t helper = fork();
    if (helper < 0) return false;
    if (helper == 0) {
        // prlimit on another process compares group ids as well as user ids, so both are changed,
        // the group while root's rights still allow it.
        if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(1);
        _exit(prlimit(_pid, static_cast<__rlimit_resource>(resource), &limit, nullptr) == 0 ? 0 : 1);
    }
    int status = 0;
    return waitpid(helper, &status, 0) == helper && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The -1 makes a second call, such as the destructor's, do nothing. After closing, a game that
// writes to stderr gets SIGPIPE, or a write error if it ignores that signal.
void GameProcess::close_err_pipe() {
    if (_err_pipe < 0) return;
    close(_err_pipe);
    _err_pipe = -1;
}

}  // namespace support
