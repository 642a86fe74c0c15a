/*
 * Points descriptor 2 at a file in memory and later reads back what landed there. The constructor
 * keeps a duplicate of the real stderr; finish() puts it back, then reads the file and joins its
 * lines. A held _file marks a capture in progress, so finish() returns empty after a failed set-up
 * or a second call.
 */
#include "tarvelune/system/stderr_capture.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "tarvelune/system/system_calls.hpp"

namespace sys {
namespace {

// The lines of `text`, blank ones left out and trailing blanks cut, joined by "; ".
std::string joined_lines(const std::string& text) {
    std::string lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (!line.empty()) lines += (lines.empty() ? "" : "; ") + line;
        start = end + 1;
    }
    return lines;
}

}  // namespace

StderrCapture::StderrCapture() {
    _file.reset(file_in_memory("stderr"));
    if (!_file) return;
    // Text already buffered belongs to the real stderr, so it goes out before the switch.
    std::fflush(stderr);
    // Asking for 3 or higher keeps the copy off the standard descriptors 0 to 2, even when one of
    // them is closed.
    _saved.reset(::fcntl(2, F_DUPFD_CLOEXEC, 3));
    if (!_saved || ::dup2(_file.get(), 2) < 0) {
        _saved.reset();
        _file.reset();
    }
}

std::string StderrCapture::finish() {
    if (!_file) return {};
    std::fflush(stderr);
    ::dup2(_saved.get(), 2);
    _saved.reset();
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    off_t at = 0;
    // The writes left the file's offset at its end, so pread() is given its own. The size is
    // tested before each read, so short reads can carry the text up to 511 bytes past 4096.
    while (text.size() < 4096 && (got = ::pread(_file.get(), buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    _file.reset();
    return joined_lines(text);
}

}  // namespace sys
