#include "tests/support/x_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace support {
namespace {

constexpr int READY_TIMEOUT_MS = 10'000;

// -displayfd makes the server choose a free display itself and write its number, once it
// accepts connections, to this descriptor: no guessing, no race with another server.
std::string read_display_number(int fd) {
    std::string number;
    while (!number.ends_with('\n')) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, READY_TIMEOUT_MS) <= 0) break;
        char byte = 0;
        if (read(fd, &byte, 1) != 1) break;
        number += byte;
    }
    if (!number.ends_with('\n') || number.size() < 2) return {};
    number.pop_back();
    return number;
}

}  // namespace

OwnXServer::OwnXServer(const std::vector<std::string>& extra, int depth) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    const std::string fd_text = "3";
    std::vector<std::string> arguments = {"Xvfb", "-displayfd", fd_text, "-screen", "0",
                                          "1280x720x" + std::to_string(depth), "-nolisten", "tcp"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    _pid = fork();
    if (_pid < 0) throw std::runtime_error("cannot fork");
    if (_pid == 0) {
        // The server talks on stderr at start and at its end; none of it is the test's.
        if (dup2(null_fd, 0) < 0 || dup2(null_fd, 1) < 0 || dup2(null_fd, 2) < 0) _exit(126);
        // dup2 onto itself would keep close-on-exec.
        if (ends[1] == 3 ? fcntl(3, F_SETFD, 0) < 0 : dup2(ends[1], 3) < 0) _exit(126);
        syscall(SYS_close_range, 4U, ~0U, 0U);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(ends[1]);
    close(null_fd);
    const std::string number = read_display_number(ends[0]);
    close(ends[0]);
    if (number.empty()) {
        kill();
        throw std::runtime_error("Xvfb did not start (is it installed?)");
    }
    _display = ":" + number;
}

OwnXServer::~OwnXServer() { kill(); }

void OwnXServer::stop() {
    if (_pid > 0) ::kill(_pid, SIGSTOP);
}

void OwnXServer::kill() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGKILL);
    int status = 0;
    waitpid(_pid, &status, 0);
    _pid = -1;
}

}  // namespace support
