#include "tarvelune/graphics/sound.hpp"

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

struct SoundData {
    Mix_Chunk* chunk = nullptr;  ///< null where the output could not be opened at all
    double seconds = 0;

    SoundData() = default;
    SoundData(const SoundData&) = delete;
    SoundData& operator=(const SoundData&) = delete;
    // Safe after the mixer has closed too: a chunk is then only its samples.
    ~SoundData() { Mix_FreeChunk(chunk); }
};

}  // namespace internal

namespace {

using internal::audio;

// SDL_mixer pans by turning each side down: 255 leaves a side as it is. At the centre both
// sides are whole, which SDL_mixer takes as no panning at all.
void set_panning(int channel, double pan) {
    pan = std::isnan(pan) ? 0.0 : std::clamp(pan, -1.0, 1.0);
    const auto side = [](double level) { return Uint8(std::lround(255 * level)); };
    Mix_SetPanning(channel, side(pan > 0 ? 1 - pan : 1), side(pan < 0 ? 1 + pan : 1));
}

int free_channel() {
    for (int i = 0; i < int(audio().channels.size()); ++i)
        if (!Mix_Playing(i)) return i;
    return -1;
}

}  // namespace

Sound Sound::load(const std::filesystem::path& file) {
    const std::string name = file.string();
    if (const std::string why = internal::why_unreadable(file); !why.empty()) throw AssetError(name, why);
    Sound sound;
    auto data = std::make_shared<internal::SoundData>();
    if (internal::open_audio()) {
        data->chunk = Mix_LoadWAV(file.c_str());
        if (data->chunk == nullptr) throw AssetError(name, std::string("not a readable sound (") + Mix_GetError() + ")");
        // The chunk holds the output's own samples: 16-bit stereo at AUDIO_RATE.
        data->seconds = double(data->chunk->alen) / (AUDIO_RATE * 2 * sizeof(Sint16));
    }
    sound._data = std::move(data);
    return sound;
}

double Sound::seconds() const { return _data ? _data->seconds : 0.0; }

Channel Sound::play(const PlayOptions& options) const {
    if (!_data || _data->chunk == nullptr || options.times == 0 || !internal::open_audio()) return {};
    auto& channels = audio().channels;
    const int channel = options.channel == ANY_CHANNEL ? free_channel() : options.channel;
    if (channel < 0 || channel >= int(channels.size())) return {};
    // Set before the sound starts, so that not one mix of it goes out at another volume or pan.
    Mix_HaltChannel(channel);
    Mix_Volume(channel, internal::mixer_volume(options.volume));
    set_panning(channel, options.pan);
    const int loops = options.times < 0 ? -1 : options.times - 1;
    const int fade = internal::milliseconds(options.fade_in);
    const int started = fade > 0 ? Mix_FadeInChannel(channel, _data->chunk, loops, fade)
                                 : Mix_PlayChannel(channel, _data->chunk, loops);
    if (started < 0) return {};
    channels[std::size_t(channel)] = {++audio().plays, _data};
    return Channel(channel, audio().plays);
}

bool Channel::_current() const {
    const auto& channels = audio().channels;
    return _index >= 0 && _index < int(channels.size()) && channels[std::size_t(_index)].play == _play &&
           Mix_Playing(_index) != 0;
}

bool Channel::playing() const { return _current(); }

void Channel::set_volume(double volume) const {
    if (_current()) Mix_Volume(_index, internal::mixer_volume(volume));
}

void Channel::set_pan(double pan) const {
    if (_current()) set_panning(_index, pan);
}

void Channel::stop(double fade_out) const {
    if (!_current()) return;
    if (const int fade = internal::milliseconds(fade_out); fade > 0)
        Mix_FadeOutChannel(_index, fade);
    else
        Mix_HaltChannel(_index);
}

void stop_sounds(double fade_out) {
    if (!audio().open) return;
    if (const int fade = internal::milliseconds(fade_out); fade > 0)
        Mix_FadeOutChannel(-1, fade);
    else
        Mix_HaltChannel(-1);
}

}  // namespace gfx
