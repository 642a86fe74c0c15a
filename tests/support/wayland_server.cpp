/*
 * Runs weston as a child process in a fresh runtime folder and tears both down again. The
 * constructor prepares arguments and environment, forks, and then polls the socket until a
 * connection succeeds, the child ends or time runs out. The destructor asks the child to end,
 * forces it if it lingers, and removes the folder last. Clients find the server through the two
 * variables that environment() returns.
 */
#include "tests/support/wayland_server.hpp"

#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace support {
namespace {

constexpr std::chrono::seconds READY_TIMEOUT{10};

// Really connects instead of looking for the socket file, since the file exists from bind on,
// before the server listens.
bool accepts(const std::string& socket_path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

OwnWeston::OwnWeston(const std::string& x_display) {
    char folder[] = "/tmp/tarvelune-weston-XXXXXX";  // made with mode 0700, as a runtime folder must be
    if (::mkdtemp(folder) == nullptr) throw std::runtime_error("cannot make weston's runtime folder");
    _runtime = folder;

    std::vector<std::string> arguments = {"weston", "--socket=" + _socket, "--no-config", "--shell=kiosk-shell.so",
                                          "--log=" + _runtime + "/weston.log"};
    if (x_display.empty()) {
        arguments.push_back("--backend=headless-backend.so");
    } else {
        arguments.insert(arguments.end(), {"--backend=x11-backend.so", "--use-pixman"});
    }
    // The caller's display variables are dropped before its own are added, so no name appears
    // twice and a headless weston gets no DISPLAY.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        if (!variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_") &&
            !variable.starts_with("XDG_RUNTIME_DIR="))
            environment.push_back(variable);
    }
    environment.push_back("XDG_RUNTIME_DIR=" + _runtime);
    if (!x_display.empty()) environment.push_back("DISPLAY=" + x_display);
    // These pointers lead into the strings above, which must not change until the exec. Building
    // them before the fork spares the child any allocation here, which could hang on a lock
    // another thread held at the fork.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    _pid = ::fork();
    if (_pid < 0) throw std::runtime_error("cannot fork");
    if (_pid == 0) {
        // It talks on stderr as it starts and ends; the log has it all.
        if (::dup2(null_fd, 0) < 0 || ::dup2(null_fd, 1) < 0 || ::dup2(null_fd, 2) < 0) ::_exit(126);
        ::syscall(SYS_close_range, 3U, ~0U, 0U);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(null_fd);
    const std::string socket_path = _runtime + "/" + _socket;
    const auto deadline = std::chrono::steady_clock::now() + READY_TIMEOUT;
    while (!accepts(socket_path)) {
        int status = 0;
        // Notices a child that has already ended, such as one that exits with 127 because weston
        // is not found, without waiting out the full timeout.
        const bool ended = ::waitpid(_pid, &status, WNOHANG) == _pid;
        if (ended || std::chrono::steady_clock::now() > deadline) {
            if (!ended) {
                ::kill(_pid, SIGKILL);
                ::waitpid(_pid, &status, 0);
            }
            // No destructor runs after a constructor throws, so the child has to be reaped by now.
            // The folder stays, and with it the log that the message names.
            _pid = -1;
            throw std::runtime_error("weston did not start (is it installed?); see " + _runtime + "/weston.log");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

OwnWeston::~OwnWeston() {
    if (_pid > 0) {
        ::kill(_pid, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + READY_TIMEOUT;
        // 0 means it still runs. Its pid, or -1 on an error, ends the loop.
        while (::waitpid(_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(_pid, SIGKILL);
                ::waitpid(_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::error_code ignored;
    // Done after the child is gone, as it keeps its log and socket in there. The error_code
    // overload reports a failure without throwing from the destructor.
    std::filesystem::remove_all(_runtime, ignored);
}

std::vector<std::string> OwnWeston::environment() const {
    return {"XDG_RUNTIME_DIR=" + _runtime, "WAYLAND_DISPLAY=" + _socket};
}

}  // namespace support
