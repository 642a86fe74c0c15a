/** @file An X server of a test's own, for a test that ends the display under the game. */
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace support {

/// An Xvfb of 1280 × 720 pixels, 24 bits deep unless asked otherwise, on a display number it
/// picks itself among the free ones.
class OwnXServer {
public:
    /// Starts it, with `arguments` added to its command line, and waits until it takes
    /// connections. Throws std::runtime_error when it cannot.
    explicit OwnXServer(const std::vector<std::string>& arguments = {}, int depth = 24);
    /// Kills it if it still runs.
    ~OwnXServer();
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    /// Its name for DISPLAY, ":N".
    const std::string& display() const { return _display; }

    /// Ends it at once with SIGKILL, as a crash would, and waits for it.
    void kill();

    /// Stops it with SIGSTOP: it keeps its socket but answers nobody, as a hung server does.
    void stop();

private:
    pid_t _pid = -1;
    std::string _display;
};

}  // namespace support
