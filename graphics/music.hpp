/** @file Music: one stream at a time, read from its file as it plays, looped and faded. */
#pragma once

#include <filesystem>
#include <memory>

#include "tarvelune/graphics/asset_error.hpp"
#include "tarvelune/graphics/audio.hpp"

namespace gfx {

namespace internal {
struct MusicData;
}

/// How the music goes.
struct MusicOptions {
    /// How many times it plays through: FOREVER (any negative number, the default) until it is
    /// stopped or other music is played; 0 plays nothing.
    int times = FOREVER;
    /// Seconds over which it rises from silence to the music volume; 0 starts it at once.
    double fade_in = 0.0;
};

/// A piece of music, streamed from its file while it plays rather than held in memory: OGG, WAV
/// and the other formats SDL_mixer reads (FLAC, MP3, Opus, MOD). Copies share the stream; the
/// music playing is kept until it ends, even if every copy is gone.
class Music {
public:
    /// Opens the file and reads enough of it to know it can be played (opening the sound
    /// output, see audio.hpp). Throws AssetError naming the file and the cause when it is
    /// missing, a directory, unreadable, or not music that can be decoded.
    static Music load(const std::filesystem::path& file);

    /// No music: playing it stops the music.
    Music() = default;

private:
    friend void play_music(const Music& music, const MusicOptions& options);
    std::shared_ptr<const internal::MusicData> _data;
};

/// Plays the music from its start, in place of any other, which stops at once (its fade-out
/// cut short).
void play_music(const Music& music, const MusicOptions& options = {});

/// Stops the music at once, or fades it out over `fade_out` seconds.
void stop_music(double fade_out = 0.0);

/// Whether music is playing (paused included, fading out included).
bool music_playing();

/// The music's volume: 0 is silence, 1 (the default) the music as it was recorded; clamped to
/// that range, NaN taken as 1. Applies at once, to the music playing too; the master volume
/// scales it in turn.
void set_music_volume(double volume);

/// The music volume set last.
double music_volume();

}  // namespace gfx
