// Sound as the player would hear it: SDL's disk audio driver writes every mix of the output to a
// file, and the samples there are compared with the sounds and the music played, at their volume
// and panning, on their channels, looped, faded and paused. Then the files that cannot be played,
// and machines with no sound device, where nothing may be printed. No display is needed.
#include "tarvelune/graphics/sound.hpp"

#include <gtest/gtest.h>

#include <cstdarg>  // before ALSA's header, which uses va_list unincluded

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tarvelune/graphics/audio.hpp"
#include "tarvelune/graphics/music.hpp"
#include "tarvelune/graphics/platform.hpp"
#include "tests/support/audio_samples.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scoped_env.hpp"

namespace {

using support::Frame;
using support::heard;
using namespace std::chrono_literals;

constexpr int RATE = gfx::AUDIO_RATE;
constexpr std::size_t MIX = 1024;  // frames the output mixes at a time, as near as a test needs

// A sound of which no frame is silent and the frames near one another all differ, so a frame
// lost, repeated or scaled shows; every sample is a multiple of 4, so a volume of a half or a
// quarter scales it exactly.
std::vector<Frame> ramp(std::size_t frames) {
    std::vector<Frame> out;
    for (std::size_t i = 0; i < frames; ++i)
        out.push_back({std::int16_t(4 * (250 + i % 7000)), std::int16_t(-4 * (250 + (3 * i) % 7000))});
    return out;
}

std::vector<Frame> constant(std::size_t frames, std::int16_t value) { return std::vector<Frame>(frames, {value, value}); }

std::vector<Frame> repeated(const std::vector<Frame>& frames, int times) {
    std::vector<Frame> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), frames.begin(), frames.end());
    return out;
}

// Each side scaled as SDL's integer mixing does, toward zero.
std::vector<Frame> scaled(const std::vector<Frame>& frames, double left, double right) {
    std::vector<Frame> out;
    for (const Frame f : frames) out.push_back({std::int16_t(f.left * left), std::int16_t(f.right * right)});
    return out;
}

// Frame for frame, each sample within `tolerance`; says where and how they first differ.
testing::AssertionResult same_frames(const std::vector<Frame>& got, const std::vector<Frame>& wanted,
                                     int tolerance = 0) {
    if (got.size() != wanted.size())
        return testing::AssertionFailure() << got.size() << " frames heard, " << wanted.size() << " wanted";
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::abs(got[i].left - wanted[i].left) > tolerance || std::abs(got[i].right - wanted[i].right) > tolerance)
            return testing::AssertionFailure() << "frame " << i << " is (" << got[i].left << ", " << got[i].right
                                               << "), not (" << wanted[i].left << ", " << wanted[i].right << ")";
    }
    return testing::AssertionSuccess();
}

// The loudest left sample of each block of `block` frames: how a fade goes.
std::vector<int> levels(const std::vector<Frame>& frames, std::size_t block = MIX) {
    std::vector<int> out;
    for (std::size_t at = 0; at + block <= frames.size(); at += block) {
        int level = 0;
        for (std::size_t i = at; i < at + block; ++i) level = std::max(level, std::abs(int(frames[i].left)));
        out.push_back(level);
    }
    return out;
}

// Every test plays into a file of its own through SDL's disk driver, which writes each mix as the
// output plays it, in real time.
class Audio : public testing::Test {
protected:
    void TearDown() override { gfx::shut_down(); }

    // Waits for `done`, with a deadline far beyond any wait a loaded machine makes.
    static bool wait_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    // Waits until the output has written at least `frames` more frames than it had.
    bool wait_for_output(std::size_t frames) const {
        const std::size_t from = output_size();
        return wait_until([&] { return output_size() >= from + frames; });
    }

    std::size_t output_size() const {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(_output, error);
        return error ? 0 : std::size_t(bytes) / sizeof(Frame);
    }

    // Everything the output played: closed first, so that its last mix is in the file.
    std::vector<Frame> output() {
        gfx::shut_down();
        return support::read_disk_audio(_output);
    }

    gfx::Sound sound_of(const std::vector<Frame>& frames, const std::string& name = "sound.wav") {
        support::write_wav(dir / name, RATE, frames);
        return gfx::Sound::load(dir / name);
    }

    gfx::Music music_of(const std::vector<Frame>& frames, const std::string& name = "music.wav") {
        support::write_wav(dir / name, RATE, frames);
        return gfx::Music::load(dir / name);
    }

    support::ScratchDir dir{"tarvelune-sound"};

private:
    std::filesystem::path _output = dir / "output.raw";
    support::ScopedEnv _driver{"SDL_AUDIODRIVER", "disk"};
    support::ScopedEnv _file{"SDL_DISKAUDIOFILE", _output.c_str()};
};

TEST_F(Audio, ASoundIsHeardFrameForFrameOnceThroughAndNothingMore) {
    const std::vector<Frame> frames = ramp(RATE / 10);
    const gfx::Sound sound = sound_of(frames);
    EXPECT_DOUBLE_EQ(sound.seconds(), 0.1);
    const gfx::Channel channel = sound.play();
    EXPECT_TRUE(channel.playing());
    ASSERT_TRUE(wait_until([&] { return !channel.playing(); }));
    EXPECT_TRUE(same_frames(heard(output()), frames));
}

// A mono file is heard on both sides, to a step; one at another rate is converted to the output's, and
// lasts as long as it did.
TEST_F(Audio, AMonoSoundIsHeardOnBothSidesAndAnotherRateLastsAsLong) {
    std::vector<std::int16_t> mono;
    for (const Frame f : ramp(RATE / 10)) mono.push_back(f.left);
    support::write_wav(dir / "mono.wav", RATE, 1, mono);
    std::vector<Frame> both;
    for (const std::int16_t s : mono) both.push_back({s, s});
    const gfx::Channel channel = gfx::Sound::load(dir / "mono.wav").play();
    ASSERT_TRUE(wait_until([&] { return !channel.playing(); }));
    EXPECT_TRUE(same_frames(heard(output()), both, 1));  // SDL widens it through floating point

    support::write_wav(dir / "slow.wav", RATE / 2, 1, std::vector<std::int16_t>(RATE / 20, 8000));
    const gfx::Sound slow = gfx::Sound::load(dir / "slow.wav");
    EXPECT_NEAR(slow.seconds(), 0.1, 0.002);
    const gfx::Channel again = slow.play();
    ASSERT_TRUE(wait_until([&] { return !again.playing(); }));
    const std::vector<Frame> converted = heard(output());
    EXPECT_NEAR(double(converted.size()), RATE / 10.0, RATE * 0.003);
    // Away from its edges, where the conversion rings, it keeps its level.
    for (std::size_t i = converted.size() / 10; i < converted.size() * 9 / 10; ++i)
        ASSERT_NEAR(converted[i].left, 8000, 160) << "frame " << i;
}

struct Mixing {
    const char* name;
    double volume;
    double pan;
    double master;
    double left;  ///< how much of each side is heard
    double right;

    friend void PrintTo(const Mixing& m, std::ostream* out) { *out << m.name; }
};

class Mixed : public Audio, public testing::WithParamInterface<Mixing> {};

TEST_P(Mixed, ASoundIsHeardAtItsVolumeAndPanning) {
    const Mixing& m = GetParam();
    const std::vector<Frame> frames = ramp(RATE / 20);
    const gfx::Sound sound = sound_of(frames);
    gfx::set_master_volume(m.master);
    const gfx::Channel channel = sound.play({.volume = m.volume, .pan = m.pan});
    ASSERT_TRUE(wait_until([&] { return !channel.playing(); }));
    // Panning turns a side down in floating point, then the volume scales it in whole steps.
    EXPECT_TRUE(same_frames(heard(output()), heard(scaled(frames, m.left, m.right)), 1));
}

INSTANTIATE_TEST_SUITE_P(
    Sound, Mixed,
    testing::Values(Mixing{"AsRecorded", 1, 0, 1, 1, 1}, Mixing{"HalfVolume", 0.5, 0, 1, 0.5, 0.5},
                    Mixing{"HalfVolumeAndHalfMaster", 0.5, 0, 0.5, 0.25, 0.25},
                    Mixing{"MasterAtAQuarter", 1, 0, 0.25, 0.25, 0.25}, Mixing{"LeftOnly", 1, -1, 1, 1, 0},
                    Mixing{"RightOnly", 1, 1, 1, 0, 1}, Mixing{"HalfwayLeft", 1, -0.5, 1, 1, 128 / 255.0},
                    Mixing{"HalfwayRightAtHalfVolume", 0.5, 0.5, 1, 0.5 * 128 / 255.0, 0.5},
                    Mixing{"Silent", 0, 0, 1, 0, 0}, Mixing{"MasterSilent", 1, 0, 0, 0, 0},
                    Mixing{"BeyondTheEndsIsTheEnds", 3, -7, 2, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Two sounds on two channels are heard together, added up, for as long as both play.
TEST_F(Audio, TwoSoundsAtOnceAreAddedTogether) {
    const gfx::Sound low = sound_of(constant(RATE / 2, 1000), "low.wav");
    const gfx::Sound high = sound_of(constant(RATE / 10, 2000), "high.wav");
    const gfx::Channel first = low.play();
    const gfx::Channel second = high.play();
    EXPECT_NE(first.index(), second.index());
    ASSERT_TRUE(wait_until([&] { return !first.playing() && !second.playing(); }));
    const std::vector<Frame> both = heard(output());
    EXPECT_EQ(both.size(), RATE / 2);
    EXPECT_EQ(std::count(both.begin(), both.end(), Frame{3000, 3000}), RATE / 10);
    EXPECT_EQ(std::count(both.begin(), both.end(), Frame{1000, 1000}), RATE / 2 - RATE / 10);
}

// A sound played on a channel in use cuts off the one there; the Channel of that one then does
// nothing, so it cannot silence or stop the sound that took its place.
TEST_F(Audio, ASoundOnATakenChannelCutsOffTheOneThereWhoseChannelThenDoesNothing) {
    const std::vector<Frame> long_frames = ramp(RATE * 2);
    const std::vector<Frame> short_frames = constant(RATE / 10, 2000);
    const gfx::Sound long_sound = sound_of(long_frames, "long.wav");
    const gfx::Sound short_sound = sound_of(short_frames, "short.wav");
    const gfx::Channel cut = long_sound.play({.channel = 3});
    EXPECT_EQ(cut.index(), 3);
    const gfx::Channel taking = short_sound.play({.channel = 3});
    EXPECT_EQ(taking.index(), 3);
    EXPECT_FALSE(cut.playing());
    EXPECT_TRUE(taking.playing());
    cut.set_volume(0);
    cut.set_pan(1);
    cut.stop();
    EXPECT_TRUE(taking.playing());
    ASSERT_TRUE(wait_until([&] { return !taking.playing(); }));
    const std::vector<Frame> got = heard(output());
    // Whatever of the long sound was mixed before it was cut off, then the short one whole.
    ASSERT_GE(got.size(), short_frames.size());
    const std::size_t cut_at = got.size() - short_frames.size();
    EXPECT_TRUE(same_frames({got.begin(), got.begin() + std::ptrdiff_t(cut_at)},
                            {long_frames.begin(), long_frames.begin() + std::ptrdiff_t(cut_at)}));
    EXPECT_TRUE(same_frames({got.begin() + std::ptrdiff_t(cut_at), got.end()}, short_frames));
}

TEST_F(Audio, WhenEveryChannelPlaysANewSoundGetsNone) {
    gfx::set_sound_channels(2);
    EXPECT_EQ(gfx::sound_channels(), 2);
    const gfx::Sound sound = sound_of(ramp(RATE * 5));
    const gfx::Channel first = sound.play();
    const gfx::Channel second = sound.play();
    const gfx::Channel third = sound.play();
    EXPECT_TRUE(first.playing());
    EXPECT_TRUE(second.playing());
    EXPECT_FALSE(third.playing());
    EXPECT_EQ(third.index(), -1);
    EXPECT_FALSE(sound.play({.channel = 2}).playing());  // past the last channel
    first.stop();
    EXPECT_FALSE(first.playing());
    const gfx::Channel fourth = sound.play();
    EXPECT_TRUE(fourth.playing());
    EXPECT_EQ(fourth.index(), first.index());
    gfx::stop_sounds();
    EXPECT_FALSE(second.playing());
    EXPECT_FALSE(fourth.playing());
    // Nothing plays for no times at all, or for a sound of no length.
    EXPECT_FALSE(sound.play({.times = 0}).playing());
    EXPECT_FALSE(gfx::Sound().play().playing());
    EXPECT_EQ(gfx::Sound().seconds(), 0.0);
}

class Repeated : public Audio, public testing::WithParamInterface<int> {};

TEST_P(Repeated, ASoundAndMusicPlayThroughAsManyTimesAsAsked) {
    const int times = GetParam();
    const std::vector<Frame> frames = ramp(RATE / 20);
    const gfx::Channel channel = sound_of(frames).play({.times = times});
    ASSERT_TRUE(wait_until([&] { return !channel.playing(); }));
    EXPECT_TRUE(same_frames(heard(output()), repeated(frames, times))) << "the sound";

    gfx::play_music(music_of(frames), {.times = times});
    EXPECT_TRUE(gfx::music_playing());
    ASSERT_TRUE(wait_until([] { return !gfx::music_playing(); }));
    EXPECT_TRUE(same_frames(heard(output()), repeated(frames, times))) << "the music";
}

INSTANTIATE_TEST_SUITE_P(Times, Repeated, testing::Values(1, 2, 3),
                         [](const auto& info) { return std::to_string(info.param); });

// FOREVER plays on and on, seamlessly, until stopped.
TEST_F(Audio, ASoundPlayedForeverLoopsUntilItIsStopped) {
    const std::vector<Frame> frames = ramp(RATE / 100);
    const gfx::Channel channel = sound_of(frames).play({.times = gfx::FOREVER});
    ASSERT_TRUE(wait_for_output(40 * frames.size()));
    EXPECT_TRUE(channel.playing());
    channel.stop();
    EXPECT_FALSE(channel.playing());
    const std::vector<Frame> got = heard(output());
    EXPECT_GE(got.size(), 20 * frames.size());
    const std::vector<Frame> loops = repeated(frames, int(got.size() / frames.size()) + 1);
    EXPECT_TRUE(same_frames(got, {loops.begin(), loops.begin() + std::ptrdiff_t(got.size())}));
}

// A channel's fades are timed by the clock as the output plays: the sound rises from well below
// its level to all of it, never falling meanwhile, and falls away to nothing when faded out.
TEST_F(Audio, ASoundFadesInAndOut) {
    const gfx::Sound sound = sound_of(constant(RATE * 3 / 2, 20000));
    const gfx::Channel rising = sound.play({.fade_in = 1.0});
    ASSERT_TRUE(wait_until([&] { return !rising.playing(); }));
    const std::vector<int> in = levels(heard(output()));
    ASSERT_FALSE(in.empty());
    EXPECT_LT(in.front(), 10000);
    EXPECT_TRUE(std::is_sorted(in.begin(), in.end()));
    // Its last quarter second comes more than a second after the play: the fade is over.
    EXPECT_EQ(in[in.size() - RATE / 4 / MIX], 20000);

    const gfx::Channel falling = sound.play();
    ASSERT_TRUE(wait_for_output(4 * MIX));
    falling.stop(0.3);
    EXPECT_TRUE(falling.playing());
    ASSERT_TRUE(wait_until([&] { return !falling.playing(); }));
    const std::vector<Frame> got = heard(output());
    const std::vector<int> out = levels(got);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), 20000);
    EXPECT_TRUE(std::is_sorted(out.rbegin(), out.rend()));
    EXPECT_LT(out.back(), 20000);
    EXPECT_LT(got.size(), RATE * 3 / 2);  // it ended before the sound did
}

// The music's fades go by the mixes it is played in: from silence to its volume, and back down
// to nothing, after which it has stopped.
TEST_F(Audio, MusicFadesInAndOut) {
    gfx::play_music(music_of(constant(RATE, 20000)), {.times = 1, .fade_in = 0.5});
    ASSERT_TRUE(wait_until([] { return !gfx::music_playing(); }));
    const std::vector<int> in = levels(heard(output()));
    ASSERT_FALSE(in.empty());
    EXPECT_LT(in.front(), 2000);
    EXPECT_TRUE(std::is_sorted(in.begin(), in.end()));
    const std::size_t faded = (RATE / 2 + 2 * MIX) / MIX;  // half a second, and a mix or two
    EXPECT_EQ(in.at(faded), 20000);
    EXPECT_EQ(in.back(), 20000);

    gfx::play_music(music_of(constant(RATE * 5, 20000)), {.times = 1});
    ASSERT_TRUE(wait_for_output(4 * MIX));
    gfx::stop_music(0.3);
    EXPECT_TRUE(gfx::music_playing());
    ASSERT_TRUE(wait_until([] { return !gfx::music_playing(); }));
    const std::vector<int> out = levels(heard(output()));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), 20000);
    EXPECT_TRUE(std::is_sorted(out.rbegin(), out.rend()));
    EXPECT_LE(out.size() * MIX, std::size_t(RATE));  // gone long before its five seconds
}

struct MusicLevel {
    const char* name;
    double music;
    double master;
    double heard;

    friend void PrintTo(const MusicLevel& l, std::ostream* out) { *out << l.name; }
};

class MusicVolume : public Audio, public testing::WithParamInterface<MusicLevel> {};

TEST_P(MusicVolume, MusicIsHeardAtItsVolumeTimesTheMaster) {
    const MusicLevel& level = GetParam();
    gfx::set_music_volume(level.music);
    gfx::set_master_volume(level.master);
    EXPECT_EQ(gfx::music_volume(), std::clamp(level.music, 0.0, 1.0));
    const std::vector<Frame> frames = ramp(RATE / 20);
    gfx::play_music(music_of(frames), {.times = 1});
    ASSERT_TRUE(wait_until([] { return !gfx::music_playing(); }));
    EXPECT_TRUE(same_frames(heard(output()), heard(scaled(frames, level.heard, level.heard)), 1));
}

INSTANTIATE_TEST_SUITE_P(Music, MusicVolume,
                         testing::Values(MusicLevel{"Whole", 1, 1, 1}, MusicLevel{"HalfMusic", 0.5, 1, 0.5},
                                         MusicLevel{"HalfMaster", 1, 0.5, 0.5},
                                         MusicLevel{"HalfOfHalf", 0.5, 0.5, 0.25}, MusicLevel{"NoMusic", 0, 1, 0},
                                         MusicLevel{"BeyondTheEnds", 4, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Paused with the game, a sound and the music stop where they are, the output plays silence
// meanwhile, and on resuming they go on from there: with the pause taken out, every frame is
// heard once, in its order.
TEST_F(Audio, PausedSoundAndMusicGoOnFromWhereTheyWere) {
    const std::vector<Frame> frames = ramp(RATE / 2);
    for (const bool music : {false, true}) {
        SCOPED_TRACE(music ? "music" : "a sound");
        gfx::Channel channel;
        if (music)
            gfx::play_music(music_of(frames), {.times = 1});
        else
            channel = sound_of(frames).play();
        const auto playing = [&] { return music ? gfx::music_playing() : channel.playing(); };
        ASSERT_TRUE(wait_for_output(5 * MIX));
        gfx::pause_audio();
        EXPECT_TRUE(gfx::audio_paused());
        ASSERT_TRUE(wait_for_output(10 * MIX));
        EXPECT_TRUE(playing());
        gfx::resume_audio();
        EXPECT_FALSE(gfx::audio_paused());
        ASSERT_TRUE(wait_until([&] { return !playing(); }));
        const std::vector<Frame> got = heard(output());
        EXPECT_GE(got.size(), frames.size() + 8 * MIX);  // a pause of some mixes' length inside
        EXPECT_TRUE(same_frames(support::without_silence(got), frames));
    }
}

// A pause screen's own sounds, and music played over the pause, are heard while what the game
// played waits, paused.
TEST_F(Audio, WhatIsPlayedWhilePausedIsHeard) {
    const gfx::Channel game = sound_of(ramp(RATE * 2), "game.wav").play();
    gfx::pause_audio();
    const std::vector<Frame> click = constant(RATE / 20, 3000);
    const gfx::Channel menu = sound_of(click, "click.wav").play();
    ASSERT_TRUE(wait_until([&] { return !menu.playing(); }));
    EXPECT_TRUE(game.playing());
    gfx::play_music(music_of(constant(RATE / 20, 5000)), {.times = 1});
    ASSERT_TRUE(wait_until([] { return !gfx::music_playing(); }));
    const std::vector<Frame> got = support::without_silence(output());
    EXPECT_EQ(std::count(got.begin(), got.end(), Frame{3000, 3000}), RATE / 20);
    EXPECT_EQ(std::count(got.begin(), got.end(), Frame{5000, 5000}), RATE / 20);
}

// New music cuts off the music fading out, even paused (SDL_mixer alone would wait for that fade
// to end, which a paused fade never does), and the settings go back to their defaults with
// shut_down().
TEST_F(Audio, NewMusicCutsAFadeShortAndShutDownForgetsTheSettings) {
    gfx::play_music(music_of(constant(RATE * 10, 1000), "first.wav"));
    ASSERT_TRUE(wait_for_output(2 * MIX));
    gfx::stop_music(5.0);
    gfx::pause_audio();
    const std::vector<Frame> next = ramp(RATE / 20);
    gfx::play_music(music_of(next, "next.wav"), {.times = 1});
    ASSERT_TRUE(wait_until([] { return !gfx::music_playing(); }));
    const std::vector<Frame> got = heard(output());
    ASSERT_GE(got.size(), next.size());
    EXPECT_TRUE(same_frames({got.end() - std::ptrdiff_t(next.size()), got.end()}, next));

    gfx::set_master_volume(0.5);
    gfx::set_music_volume(0.25);
    gfx::set_sound_channels(3);
    gfx::pause_audio();
    gfx::shut_down();
    EXPECT_EQ(gfx::master_volume(), 1.0);
    EXPECT_EQ(gfx::music_volume(), 1.0);
    EXPECT_FALSE(gfx::audio_paused());
    EXPECT_EQ(gfx::sound_channels(), 16);
}

// An OGG file, encoded here by Debian's oggenc from a tone, is heard as that tone, as a sound
// and as music, to the encoding's small loss.
TEST_F(Audio, AnOggSoundAndOggMusicAreHeardAsTheirTone) {
    std::vector<Frame> tone;
    for (int i = 0; i < RATE / 4; ++i) {
        const double phase = 2 * std::numbers::pi * 440 * i / RATE;
        tone.push_back({std::int16_t(std::lround(12000 * std::cos(phase))), std::int16_t(std::lround(8000 * std::sin(phase + 1)))});
    }
    support::write_wav(dir / "tone.wav", RATE, tone);
    const std::string encode = "oggenc -Q -q 8 -o '" + (dir / "tone.ogg").string() + "' '" + (dir / "tone.wav").string() + "'";
    ASSERT_EQ(std::system(encode.c_str()), 0) << "oggenc (Debian's vorbis-tools, which scripts/install-deps.sh installs) did not make the OGG";
    for (const bool music : {false, true}) {
        SCOPED_TRACE(music ? "music" : "a sound");
        gfx::Channel channel;
        if (music)
            gfx::play_music(gfx::Music::load(dir / "tone.ogg"), {.times = 1});
        else
            channel = gfx::Sound::load(dir / "tone.ogg").play();
        ASSERT_TRUE(wait_until([&] { return !(music ? gfx::music_playing() : channel.playing()); }));
        const std::vector<Frame> got = heard(output());
        ASSERT_NEAR(double(got.size()), double(tone.size()), 2.0);
        double error = 0;
        for (std::size_t i = 0; i < std::min(got.size(), tone.size()); ++i)
            error += std::pow(got[i].left - tone[i].left, 2) + std::pow(got[i].right - tone[i].right, 2);
        EXPECT_LT(std::sqrt(error / (2.0 * tone.size())), 120.0) << "the root mean square error, of a tone of 12000";
    }
}

// A file that cannot be played is one error naming it and saying why, as for an image, for a
// sound and for music alike; nothing is printed.
struct BadFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;  ///< makes the file; nothing for a missing one
    const char* cause;                                         ///< part of what() after the file's name
    /// Music is read as it plays, so a file cut short after a sound header is found out only then
    /// and plays as far as it goes; a sound is read whole at once.
    bool as_music = true;

    friend void PrintTo(const BadFile& b, std::ostream* out) { *out << b.name; }
};

class Unplayable : public Audio, public testing::WithParamInterface<BadFile> {};

std::string wav_header(unsigned format, unsigned long data_bytes) {
    std::string h = "RIFF";
    const auto put = [&](unsigned long v, int n) {
        for (int i = 0; i < n; ++i) h += char((v >> (8 * i)) & 0xFF);
    };
    put(36 + data_bytes, 4);
    h += "WAVEfmt ";
    put(16, 4);
    put(format, 2);
    put(2, 2);
    put(RATE, 4);
    put(RATE * 4, 4);
    put(4, 2);
    put(16, 2);
    h += "data";
    put(data_bytes, 4);
    return h;
}

TEST_P(Unplayable, IsOneErrorNamingTheFile) {
    const BadFile& bad = GetParam();
    const std::filesystem::path file = dir / "bad.sound";
    if (bad.make) bad.make(file);
    for (const bool music : {false, true}) {
        if (music && !bad.as_music) continue;
        SCOPED_TRACE(music ? "as music" : "as a sound");
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        try {
            if (music)
                gfx::Music::load(file);
            else
                gfx::Sound::load(file);
            ADD_FAILURE() << "it loaded";
        } catch (const gfx::AssetError& error) {
            EXPECT_EQ(error.name(), file.string());
            const std::string what = error.what();
            EXPECT_TRUE(what.starts_with("cannot load \"" + file.string() + "\": ")) << what;
            EXPECT_NE(what.find(bad.cause), std::string::npos) << what;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sound, Unplayable,
    testing::Values(
        BadFile{"Missing", nullptr, "No such file or directory"},
        BadFile{"ADirectory", [](const auto& f) { std::filesystem::create_directory(f); }, "it is a directory"},
        BadFile{"Empty", [](const auto& f) { support::write_file(f, ""); }, "not "},
        BadFile{"Text", [](const auto& f) { support::write_file(f, "these are words, not a sound\n"); }, "not "},
        BadFile{"AWavOfAnUnknownEncoding",
                [](const auto& f) { support::write_file(f, wav_header(0x1234, 400) + std::string(400, '\1')); }, "not "},
        BadFile{"AWavCutShort",
                [](const auto& f) { support::write_file(f, wav_header(1, RATE * 4) + std::string(400, '\1')); }, "not ",
                false},
        BadFile{"AnOggCutInsideItsHeaders",
                [](const auto& f) {
                    support::write_wav(f.string() + ".wav", RATE, ramp(RATE / 10));
                    const std::string encode = "oggenc -Q -o '" + f.string() + ".ogg' '" + f.string() + ".wav'";
                    ASSERT_EQ(std::system(encode.c_str()), 0) << "oggenc did not make the OGG";
                    support::write_file(f, support::read_file(f.string() + ".ogg").substr(0, 300));
                },
                "not "}),
    [](const auto& info) { return std::string(info.param.name); });

// A machine where no sound device can be opened plays silently: sounds and music load, play
// for their length and end, and neither SDL nor ALSA prints a word. A named device that does
// not exist stands for a machine without a sound card, wherever the test runs.
struct NoDevice {
    const char* name;
    const char* driver;
    const char* device;  ///< AUDIODEV, the device ALSA is asked for

    friend void PrintTo(const NoDevice& d, std::ostream* out) { *out << d.name; }
};

class Silent : public testing::Test, public testing::WithParamInterface<NoDevice> {
protected:
    void TearDown() override { gfx::shut_down(); }
    support::ScratchDir dir{"tarvelune-silent"};
};

TEST_P(Silent, AMachineWithoutASoundDevicePlaysSilentlyAndSaysNothing) {
    const support::ScopedEnv driver("SDL_AUDIODRIVER", GetParam().driver);
    const support::ScopedEnv device("AUDIODEV", GetParam().device);
    support::write_wav(dir / "beep.wav", RATE, constant(RATE / 20, 4000));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const gfx::Sound sound = gfx::Sound::load(dir / "beep.wav");
    EXPECT_TRUE(gfx::audio_silent());
    EXPECT_DOUBLE_EQ(sound.seconds(), 0.05);
    const gfx::Channel channel = sound.play();
    EXPECT_TRUE(channel.playing());
    gfx::play_music(gfx::Music::load(dir / "beep.wav"), {.times = 1});
    EXPECT_TRUE(gfx::music_playing());
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((channel.playing() || gfx::music_playing()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(channel.playing()) << "the sound never ended";
    EXPECT_FALSE(gfx::music_playing()) << "the music never ended";
    gfx::shut_down();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Sound, Silent,
                         testing::Values(NoDevice{"AlsaWithoutItsCard", "alsa", "hw:99,0"},
                                         NoDevice{"AnUnknownDriver", "nonexistent", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// ALSA prints its errors on stderr itself, from any thread that meets one (an underrun in SDL's
// audio thread is a line each time): while the output plays through ALSA they go nowhere, and
// once it has closed ALSA speaks for the rest of the process again. ALSA's null device plays
// through ALSA on any machine; an error is then made by asking ALSA for a card there is none of.
TEST(AlsaOutput, SaysNothingWhileSoundPlaysThroughIt) {
    const support::ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    const support::ScopedEnv device("AUDIODEV", "null");
    const auto alsa_error = [] {
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, "hw:98,0", SND_PCM_STREAM_PLAYBACK, 0) == 0) snd_pcm_close(pcm);
    };
    testing::internal::CaptureStderr();
    ASSERT_FALSE(gfx::audio_silent()) << "the output did not open on ALSA's null device";
    alsa_error();
    gfx::shut_down();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    alsa_error();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
