/** @file Sound as samples: WAV files written and read, and what SDL's disk audio driver wrote,
 * so a test compares what was played with what came out. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

namespace support {

/// One moment of 16-bit stereo sound.
struct Frame {
    std::int16_t left = 0;
    std::int16_t right = 0;

    friend bool operator==(Frame, Frame) = default;
    friend void PrintTo(Frame f, std::ostream* out) { *out << '(' << f.left << ", " << f.right << ')'; }
};

/// Writes a WAV file of 16-bit samples, `channels` to a frame, interleaved. Throws
/// std::runtime_error when it cannot be written.
void write_wav(const std::filesystem::path& file, int rate, int channels, const std::vector<std::int16_t>& samples);

/// The same, of stereo frames.
void write_wav(const std::filesystem::path& file, int rate, const std::vector<Frame>& frames);

/// A WAV file of 16-bit samples as stereo frames (a mono file's sample on both sides), and its
/// rate. Throws std::runtime_error for any other file.
struct WavFile {
    int rate = 0;
    std::vector<Frame> frames;
};
WavFile read_wav(const std::filesystem::path& file);

/// What SDL's disk audio driver wrote to its file (SDL_DISKAUDIOFILE): 16-bit stereo frames in
/// the machine's byte order.
std::vector<Frame> read_disk_audio(const std::filesystem::path& file);

/// The frames from the first that is not silent to the last that is not, both included: the
/// sound that was heard, without the silence the output played before and after it.
std::vector<Frame> heard(const std::vector<Frame>& output);

/// The frames that are not silent, in their order: a sound paused and resumed, with its pause
/// taken out.
std::vector<Frame> without_silence(const std::vector<Frame>& output);

}  // namespace support
