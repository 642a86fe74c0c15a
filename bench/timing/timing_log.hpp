/** @file Reading the log the preloaded timing library writes: one line per stamped call. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace timing {

/// Nanoseconds on CLOCK_MONOTONIC, the clock of every stamp, in the game and here alike.
using Nanos = std::int64_t;

Nanos now_ns();

struct Span {
    Nanos begin = 0;
    Nanos end = 0;
};

struct KeyTaken {
    Nanos at = 0;  ///< when the event function handed the key-down to the game
    int sym = 0;   ///< SDL key symbol: 'e' for E
    bool repeat = false;
};

struct Rename {
    Span span;
    int rc = 0;
    std::string to;
};

/// What the log held when last read. Lines are appended while the game runs; a line not yet
/// ended is left for the next read.
class TimingLog {
public:
    explicit TimingLog(std::string path);

    /// Reads what was appended since the last call.
    void refresh();

    Nanos exec_at = 0;  ///< the launcher's stamp just before it started the game
    std::vector<Span> presents;
    std::vector<KeyTaken> keys;
    std::vector<Rename> renames;
    std::vector<Span> fsyncs;

private:
    void _parse(const std::string& line);

    std::string _path;
    std::uint64_t _offset = 0;
    std::string _partial;
};

}  // namespace timing
