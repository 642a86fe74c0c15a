/** @file Short sounds (WAV, OGG) held in memory and played on channels, with volume and panning. */
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "tarvelune/graphics/asset_error.hpp"
#include "tarvelune/graphics/audio.hpp"

namespace gfx {

namespace internal {
struct SoundData;
}

/// For PlayOptions::channel: whichever channel is free.
inline constexpr int ANY_CHANNEL = -1;

/// How one play of a sound goes.
struct PlayOptions {
    /// 0 is silence, 1 the sound as it was recorded; clamped to that range.
    double volume = 1.0;
    /// -1 plays it on the left side only, 1 on the right only, 0 (the default) on both at full
    /// volume; in between, the far side is turned down in proportion (at 0.5 the left plays at
    /// half). Clamped to -1 .. 1.
    double pan = 0.0;
    /// How many times it plays through: FOREVER (any negative number) until it is stopped; 0
    /// plays nothing.
    int times = 1;
    /// Seconds over which it rises from silence to its volume; 0 starts it at once.
    double fade_in = 0.0;
    /// The channel to play on, 0 .. sound_channels() - 1, cutting off what plays there; by
    /// default the first free one, and none when every channel plays.
    int channel = ANY_CHANNEL;
};

/// One play of a sound on its channel, for as long as it plays. What is asked of it once that
/// play has ended (or another sound took the channel) does nothing, so a Channel kept after its
/// sound cannot touch the next one played there.
class Channel {
public:
    /// A channel that plays nothing.
    Channel() = default;

    /// Whether this play is still going (paused included).
    bool playing() const;

    /// The channel's number, 0 .. sound_channels() - 1; -1 for one that never played.
    int index() const { return _index; }

    /// Changes its volume (as PlayOptions::volume) while it plays.
    void set_volume(double volume) const;

    /// Changes its panning (as PlayOptions::pan) while it plays.
    void set_pan(double pan) const;

    /// Stops it at once, or fades it out over `fade_out` seconds.
    void stop(double fade_out = 0.0) const;

private:
    friend class Sound;
    Channel(int index, std::uint64_t play) : _index(index), _play(play) {}
    bool _current() const;

    int _index = -1;
    std::uint64_t _play = 0;  ///< which play on the channel this is
};

/// A short sound, decoded whole into memory when loaded: a click, a footstep, a chime. WAV and
/// OGG files, and the other formats SDL_mixer reads (FLAC, MP3, Opus, AIFF, VOC). Copies share
/// the samples; a sound playing is kept until it ends, even if every copy is gone.
class Sound {
public:
    /// Reads and decodes the file (opening the sound output, see audio.hpp). Throws AssetError
    /// naming the file and the cause when it is missing, a directory, unreadable, or not a sound
    /// that can be decoded (a corrupt file, or a WAV cut short).
    static Sound load(const std::filesystem::path& file);

    /// A sound of no length, which plays nothing.
    Sound() = default;

    /// Plays it on a channel and gives that channel; a Channel that plays nothing when no
    /// channel is free, when `times` is 0, or for a sound of no length.
    Channel play(const PlayOptions& options = {}) const;

    /// Its length in seconds, once through.
    double seconds() const;

private:
    std::shared_ptr<const internal::SoundData> _data;
};

/// Stops every sound at once, or fades them all out over `fade_out` seconds. The music plays on.
void stop_sounds(double fade_out = 0.0);

}  // namespace gfx
