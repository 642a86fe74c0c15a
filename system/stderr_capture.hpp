/** @file What is written on stderr for a moment, taken off it so the game can say it in its own words. */
#pragma once

#include <string>

#include "tarvelune/system/file_descriptor.hpp"

namespace sys {

/// Takes what is written on stderr (descriptor 2) while it lives, and gives stderr back at
/// finish() or when it goes. The libraries under the engine write their own lines there when
/// something fails (a display's refusal, a Wayland complaint); the game says what happened in a
/// line of its own instead. Nothing is taken when the system cannot make the file it is kept
/// in; no other thread may write on stderr meanwhile.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture() { finish(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    /// Gives stderr back; the lines written meanwhile (the first 4 KiB or so), blank ones left
    /// out and trailing blanks cut, joined by "; ". Empty on a second call.
    std::string finish();

private:
    FileDescriptor _file;   ///< where stderr's lines go meanwhile: a file in memory
    FileDescriptor _saved;  ///< the real stderr, put back at finish()
};

}  // namespace sys
