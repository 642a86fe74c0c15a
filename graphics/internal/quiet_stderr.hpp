/** @file Descriptor 2 sent nowhere for a moment, while a library that prints its own complaints
 * is asked for something. */
#pragma once

namespace gfx::internal {

/// Points stderr (descriptor 2) at /dev/null while it lives and gives it back after. The audio
/// libraries under SDL write their own lines there when a sound device is missing (ALSA's
/// "cannot find card '0'", SDL's own notes on the driver it took); the game has nothing to say
/// of a machine without sound. No other thread of the engine writes on stderr meanwhile.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int _saved = -1;  ///< the real stderr, put back at the end; -1 when it was left alone
};

}  // namespace gfx::internal
