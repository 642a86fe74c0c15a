/** @file The sound output's own state, shared by the sounds, the music and the settings. */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace gfx::internal {

struct SoundData;
struct MusicData;

/// What the game's thread knows of the mixer. SDL_mixer mixes on SDL's audio thread; everything
/// here is read and changed on the game's thread only, through SDL_mixer's own calls, which
/// lock what that thread shares.
struct AudioOutput {
    /// One channel: which play is on it, and the sound it plays, kept while it may play.
    struct ChannelRecord {
        std::uint64_t play = 0;
        std::shared_ptr<const SoundData> sound;
    };

    bool open = false;    ///< the mixer is open, on a device or on the silent driver
    bool silent = false;  ///< on the silent driver: no device could be opened
    bool paused = false;
    double master = 1.0;
    double music_volume = 1.0;
    std::vector<ChannelRecord> channels;
    std::shared_ptr<const MusicData> music;  ///< the music playing or played last
    std::uint64_t plays = 0;                 ///< plays counted over the process's life
};

/// The state, with the output opened if it was not: true when the mixer is open. False only
/// where not even the silent driver could be opened (no thread could be started for it).
bool open_audio();

/// The state as it is, without opening anything.
AudioOutput& audio();

/// Stops everything, closes the mixer and SDL's audio, and puts the settings back to their
/// defaults. Harmless when nothing was opened. Called by shut_down().
void close_audio();

/// A volume of 0 .. 1 (NaN as `nan_as`) in SDL_mixer's steps, 0 .. 128.
int mixer_volume(double volume, double nan_as = 1.0);

/// Whole milliseconds of `seconds`, for SDL_mixer's fades; 0 for none, NaN or less.
int milliseconds(double seconds);

}  // namespace gfx::internal
