/*
 * Turns each request for keys into one run of xdotool: the public functions build its arguments,
 * and one helper starts it and throws if it cannot start or ends badly. Each call blocks until
 * xdotool has exited, so successive calls keep their order.
 */
#include "tests/e2e/keyboard.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string_view>

extern char** environ;

namespace e2e {
namespace {

// Runs xdotool with these arguments, without a shell, on $DISPLAY or on `display`, and waits for it.
void xdotool(std::vector<std::string> arguments, const std::string& display = "") {
    arguments.insert(arguments.begin(), "xdotool");
    std::vector<char*> argv;
    // These pointers reach into the strings of `arguments`, which must stay unchanged until the
    // spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        // An inherited DISPLAY is dropped when another is given, so the child finds just one.
        if (display.empty() || !std::string_view(*entry).starts_with("DISPLAY=")) environment.emplace_back(*entry);
    }
    if (!display.empty()) environment.push_back("DISPLAY=" + display);
    // Taken only once `environment` is complete: a later push_back could move the strings.
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot run xdotool (is it installed?)");
    int status = 0;
    // A child ended by a signal has no exit status, so WIFEXITED is asked first.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command;
        for (const std::string& argument : arguments) command += argument + ' ';
        throw std::runtime_error("xdotool failed: " + command);
    }
}

}  // namespace

// {"d", "e"} becomes `xdotool key --delay 30 d e`, a single process for the whole list.
void type_keys(const std::vector<std::string>& keys, const std::string& display) {
    std::vector<std::string> arguments = {"key", "--delay", "30"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    xdotool(arguments, display);
}

void type_keys_without_delay(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"key", "--delay", "0"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    xdotool(arguments);
}

void key_down(const std::string& key) { xdotool({"keydown", key}); }

void key_up(const std::string& key) { xdotool({"keyup", key}); }

}  // namespace e2e
