/*
 * Writes and parses WAV files byte by byte, and trims silence from lists of stereo frames. Both
 * writers end in the one that builds the whole file in memory through the little-endian helpers;
 * the reader walks the chunks and yields the same frame type as the disk audio reader, so the two
 * can be compared directly.
 */
#include "tests/support/audio_samples.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/support/files.hpp"

namespace support {
namespace {

void put16(std::string& out, unsigned value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void put32(std::string& out, unsigned long value) {
    put16(out, unsigned(value & 0xFFFF));
    put16(out, unsigned((value >> 16) & 0xFFFF));
}

// Bytes are taken from the highest down, so the first one ends least significant: 44 AC gives
// 0xAC44, which is 44100. A read past the end throws.
unsigned long get(const std::string& bytes, std::size_t at, int size) {
    if (at + std::size_t(size) > bytes.size()) throw std::runtime_error("the WAV file ends too soon");
    unsigned long value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return value;
}

bool silent(Frame f) { return f.left == 0 && f.right == 0; }

}  // namespace

void write_wav(const std::filesystem::path& file, int rate, int channels, const std::vector<std::int16_t>& samples) {
    const unsigned long data = samples.size() * 2;
    std::string out = "RIFF";
    // The RIFF size leaves out its own first eight bytes: 36 bytes of headers, plus the samples.
    // Two stereo frames are 8 bytes, giving 44.
    put32(out, 36 + data);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, unsigned(channels));
    put32(out, static_cast<unsigned long>(rate));
    // Bytes per second, then bytes per frame: 44100 Hz in stereo gives 176400 and 4.
    put32(out, static_cast<unsigned long>(rate) * unsigned(channels) * 2);
    put16(out, unsigned(channels) * 2);
    put16(out, 16);
    out += "data";
    put32(out, data);
    for (const std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    write_file(file, out);
}

void write_wav(const std::filesystem::path& file, int rate, const std::vector<Frame>& frames) {
    std::vector<std::int16_t> samples;
    for (const Frame f : frames) {
        samples.push_back(f.left);
        samples.push_back(f.right);
    }
    write_wav(file, rate, 2, samples);
}

WavFile read_wav(const std::filesystem::path& file) {
    const std::string bytes = read_file(file);
    if (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error(file.string() + " is not a WAV file");
    WavFile wav;
    int channels = 0;
    // Starts after the 12-byte RIFF header; chunks with other names are stepped over.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::size_t size = get(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (get(bytes, body, 2) != 1 || get(bytes, body + 14, 2) != 16)
                throw std::runtime_error(file.string() + " does not hold 16-bit PCM");
            channels = int(get(bytes, body + 2, 2));
            wav.rate = int(get(bytes, body + 4, 4));
            if (channels != 1 && channels != 2) throw std::runtime_error(file.string() + " is neither mono nor stereo");
        } else if (id == "data") {
            if (channels == 0) throw std::runtime_error(file.string() + ": data before its format");
            // An incomplete last frame is dropped: 10 bytes of stereo give two frames.
            for (std::size_t i = 0; i + std::size_t(2 * channels) <= size; i += std::size_t(2 * channels)) {
                const auto left = static_cast<std::int16_t>(get(bytes, body + i, 2));
                const auto right = channels == 2 ? static_cast<std::int16_t>(get(bytes, body + i + 2, 2)) : left;
                wav.frames.push_back({left, right});
            }
        }
        // Chunks are padded to an even length, so a 5-byte body moves on by 6.
        at = body + size + (size % 2);
    }
    return wav;
}

std::vector<Frame> read_disk_audio(const std::filesystem::path& file) {
    const std::string bytes = read_file_or_empty(file);
    // The division rounds down, leaving out a partly written last frame; an unreadable file gives
    // no frames.
    std::vector<Frame> frames(bytes.size() / sizeof(Frame));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(Frame));
    return frames;
}

std::vector<Frame> heard(const std::vector<Frame>& output) {
    const auto first = std::find_if_not(output.begin(), output.end(), silent);
    if (first == output.end()) return {};
    // base() points one past the last sounding frame, so silence between sounds stays: in 0, a, 0,
    // b, 0 the range is a, 0, b.
    const auto last = std::find_if_not(output.rbegin(), output.rend(), silent).base();
    return {first, last};
}

std::vector<Frame> without_silence(const std::vector<Frame>& output) {
    std::vector<Frame> kept;
    std::copy_if(output.begin(), output.end(), std::back_inserter(kept), [](Frame f) { return !silent(f); });
    return kept;
}

}  // namespace support
