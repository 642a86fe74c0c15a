#include "tarvelune/graphics/music.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_mixer.h>

#include "internal/audio_output.hpp"
#include "internal/readable_file.hpp"

namespace gfx {

namespace internal {

struct MusicData {
    Mix_Music* music = nullptr;  ///< null where the output could not be opened at all

    MusicData() = default;
    MusicData(const MusicData&) = delete;
    MusicData& operator=(const MusicData&) = delete;
    // Never the music playing (the output keeps that one until it is halted), so SDL_mixer has
    // no fade to wait for here.
    ~MusicData() { Mix_FreeMusic(music); }
};

}  // namespace internal

using internal::audio;

Music Music::load(const std::filesystem::path& file) {
    const std::string name = file.string();
    if (const std::string why = internal::why_unreadable(file); !why.empty()) throw AssetError(name, why);
    Music music;
    auto data = std::make_shared<internal::MusicData>();
    if (internal::open_audio()) {
        data->music = Mix_LoadMUS(file.c_str());
        if (data->music == nullptr) throw AssetError(name, std::string("not readable music (") + Mix_GetError() + ")");
    }
    music._data = std::move(data);
    return music;
}

void play_music(const Music& music, const MusicOptions& options) {
    if (!internal::open_audio()) return;
    // Halted first: SDL_mixer would otherwise wait for a fading music to end, and a paused one
    // never does.
    Mix_HaltMusic();
    audio().music.reset();
    if (!music._data || music._data->music == nullptr || options.times == 0) return;
    // SDL_mixer plays music once for a count of 0 or 1, and that many times for more.
    const int loops = options.times < 0 ? -1 : options.times;
    const int fade = internal::milliseconds(options.fade_in);
    const int started = fade > 0 ? Mix_FadeInMusic(music._data->music, loops, fade)
                                 : Mix_PlayMusic(music._data->music, loops);
    if (started == 0) audio().music = music._data;
}

void stop_music(double fade_out) {
    if (!audio().open) return;
    const int fade = internal::milliseconds(fade_out);
    if (fade > 0 && Mix_PlayingMusic() && Mix_FadeOutMusic(fade) == 1) return;
    Mix_HaltMusic();
}

bool music_playing() { return audio().open && Mix_PlayingMusic() != 0; }

void set_music_volume(double volume) {
    audio().music_volume = std::isnan(volume) ? 1.0 : std::clamp(volume, 0.0, 1.0);
    if (audio().open) Mix_VolumeMusic(internal::mixer_volume(audio().music_volume * audio().master));
}

double music_volume() { return audio().music_volume; }

}  // namespace gfx
