#include "tarvelune/graphics/audio.hpp"

#include <algorithm>
#include <cmath>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include "tarvelune/system/stderr_capture.hpp"
#include "tarvelune/system/thread_without_signals.hpp"
#include "internal/audio_driver_errors.hpp"
#include "internal/audio_output.hpp"

namespace gfx {
namespace internal {
namespace {

constexpr int DEFAULT_CHANNELS = 16;
// 1,024 frames a mix: some 21 ms from a play to the device, short enough for a click to answer
// its key, long enough that a loaded machine does not starve the device.
constexpr int FRAMES_PER_MIX = 1024;

AudioOutput _audio;

bool open_mixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    quiet_audio_driver_errors(true);
    if (Mix_OpenAudioDevice(AUDIO_RATE, AUDIO_S16SYS, 2, FRAMES_PER_MIX, nullptr, 0) == 0) return true;
    quiet_audio_driver_errors(false);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

}  // namespace

AudioOutput& audio() { return _audio; }

bool open_audio() {
    if (_audio.open) return true;
    {
        // SDL's audio thread, and a sound server's client thread, start with every signal
        // blocked, as the engine's own threads do: the game's ending signals go to the threads
        // that act on them, and never cut short a write to the device.
        const sys::AllSignalsBlocked blocked;
        // The audio libraries under SDL write their own lines on stderr when a sound device is
        // missing (ALSA's "cannot find card '0'", SDL's own notes on the driver it took); the
        // game has nothing to say of a machine without sound.
        const sys::StderrCapture quiet;
        // Mix_Init only says which decoders it could load; what it could not, a load names.
        Mix_Init(MIX_INIT_OGG | MIX_INIT_FLAC | MIX_INIT_MP3 | MIX_INIT_OPUS | MIX_INIT_MOD);
        // A WAV cut short is an error, as a cut picture is, not a shorter sound. Set at default
        // priority, so the environment can still choose otherwise.
        SDL_SetHintWithPriority(SDL_HINT_WAVE_TRUNCATION, "strict", SDL_HINT_DEFAULT);
        if (open_mixer()) {
            _audio.open = true;
        } else {
            // No device: the driver that only counts the time, so that sounds play and end as
            // they would, unheard.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            _audio.open = _audio.silent = open_mixer();
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        }
    }
    if (!_audio.open) return false;
    _audio.channels.assign(std::size_t(Mix_AllocateChannels(DEFAULT_CHANNELS)), {});
    Mix_MasterVolume(mixer_volume(_audio.master));
    Mix_VolumeMusic(mixer_volume(_audio.music_volume * _audio.master));
    return true;
}

void close_audio() {
    if (_audio.open) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        // What only the mixer held goes now, while its decoders are still there.
        _audio.channels.clear();
        _audio.music.reset();
        Mix_CloseAudio();
        quiet_audio_driver_errors(false);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Mix_Quit is left uncalled: a Music the game still holds is freed through its decoder,
    // after this.
    const std::uint64_t plays = _audio.plays;  // so a Channel kept from before matches no later play
    _audio = {};
    _audio.plays = plays;
}

int mixer_volume(double volume, double nan_as) {
    if (std::isnan(volume)) volume = nan_as;
    return int(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME));
}

int milliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return int(std::lround(std::min(seconds, 1e6) * 1000));
}

}  // namespace internal

using internal::_audio;

void set_master_volume(double volume) {
    _audio.master = std::isnan(volume) ? 1.0 : std::clamp(volume, 0.0, 1.0);
    if (!_audio.open) return;
    Mix_MasterVolume(internal::mixer_volume(_audio.master));
    Mix_VolumeMusic(internal::mixer_volume(_audio.music_volume * _audio.master));
}

double master_volume() { return _audio.master; }

void pause_audio() {
    _audio.paused = true;
    if (!_audio.open) return;
    // SDL_mixer marks a paused channel with the tick it was paused at, and takes tick 0 for not
    // paused at all: a pause in SDL's first millisecond would pause nothing.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void resume_audio() {
    _audio.paused = false;
    if (!_audio.open) return;
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

bool audio_paused() { return _audio.paused; }

void set_sound_channels(int count) {
    if (!internal::open_audio()) return;
    count = Mix_AllocateChannels(std::max(count, 1));
    _audio.channels.resize(std::size_t(count));
}

int sound_channels() {
    if (!internal::open_audio()) return 0;
    return int(_audio.channels.size());
}

bool audio_silent() { return !internal::open_audio() || _audio.silent; }

}  // namespace gfx
