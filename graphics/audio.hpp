/** @file The sound output as a whole: its master volume, its pause with the game, how many
 * sounds play at once, and a machine with no sound device.
 *
 * The output is opened on first use (a Sound or a Music loaded, or anything here asked), on the
 * system's sound device, or on the driver SDL_AUDIODRIVER names. A machine where none can be
 * opened plays silently, on a driver that only counts the time: sounds still load, play for
 * their length and end, and nothing is printed (neither SDL nor ALSA says a word). shut_down()
 * closes it, stops everything and puts every setting here back to its default. */
#pragma once

namespace gfx {

/// The rate the output plays at, in frames a second, 16-bit stereo. A sound or music of another
/// rate or layout is converted to it (a sound once, at load; music as it plays).
inline constexpr int AUDIO_RATE = 48'000;

/// For PlayOptions::times and MusicOptions::times: played again and again until stopped.
inline constexpr int FOREVER = -1;

/// Scales every sound and the music: 0 is silence, 1 (the default) leaves them as they are;
/// clamped to that range, NaN taken as 1. Applies at once, to what plays too.
void set_master_volume(double volume);

/// The master volume set last.
double master_volume();

/// Pauses every sound playing and the music, where they are, for as long as the game is paused
/// (a pause screen pushed over the game, the window left). Sounds and music started while paused
/// play: a pause screen may have its own. Pausing twice is pausing once.
void pause_audio();

/// Lets everything pause_audio() paused go on from where it was. Harmless when not paused.
void resume_audio();

/// Whether pause_audio() was called last, rather than resume_audio().
bool audio_paused();

/// How many sounds can play at once, each on a channel of its own (16 by default, at least 1).
/// Sounds on channels past a smaller count are stopped.
void set_sound_channels(int count);

/// The number of channels sounds play on.
int sound_channels();

/// Whether sound goes nowhere: no device could be opened, and everything plays silently. Opens
/// the output if it is not open yet.
bool audio_silent();

}  // namespace gfx
