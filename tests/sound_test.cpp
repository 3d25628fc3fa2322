// sound_test.cpp - the sound module on the real SDL_mixer with SDL's dummy
// audio driver. Which channel an effect took and what the mixer was asked to
// do are read from the audio log (the wrapped mixer calls); volumes and
// what is playing are asked of SDL_mixer itself.
//
// The dummy driver consumes sound in real time. To keep the tests free of
// timing, every test pauses the audio callback right after the device is
// opened: a started sound then stays "playing" until it is halted, and a
// halt made by the test itself stands for a sound that has finished.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "audio/util_snd.h"
#include "platform/function.h"
#include "support/audio_log.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// Writes a 44100 Hz, 16-bit stereo PCM WAV of `frames` sample frames holding
// a quiet square wave.
void WriteWav(const std::string &path, int frames) {
    std::vector<uint8_t> bytes;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char *t) { bytes.insert(bytes.end(), t, t + 4); };
    const uint32_t dataBytes = static_cast<uint32_t>(frames) * 4;
    tag("RIFF");
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);  // PCM
    put16(2);  // stereo
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    tag("data");
    put32(dataBytes);
    for (int i = 0; i < frames; i++) {
        const uint16_t s = (i / 50) % 2 ? 0x0400 : 0xFC00;
        put16(s);
        put16(s);
    }
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void WriteText(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::vector<AudioCall> CallsOf(AudioCall::Kind kind) {
    std::vector<AudioCall> out;
    for (const AudioCall &c : AudioLog())
        if (c.kind == kind) out.push_back(c);
    return out;
}

class SoundTest : public ::testing::Test {
   protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kovrin-sound-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // Every effect and piece is a distinct file so that each slot holds
        // its own mixer object.
        for (int i = 0; i < SE_COUNT; i++) WriteWav(Se(i), 22050 + i);
        for (int i = 0; i < BGM_COUNT; i++) WriteWav(Bgm(i), 44100 + i);
        AudioLogFailOpen(false);
        AudioLogClear();
    }

    void TearDown() override {
        soundRelease();
        SDL_Quit();
        AudioLogFailOpen(false);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string Se(int i) const { return dir_ + "/se" + std::to_string(i) + ".wav"; }
    std::string Bgm(int i) const { return dir_ + "/bgm" + std::to_string(i) + ".wav"; }
    std::string Missing() const { return dir_ + "/missing.wav"; }

    // Opens the device and freezes the mixer's clock (see the file comment).
    void Open() {
        soundInitBuffer();
        SDL_PauseAudio(1);
    }

    // The game's start-up: every piece and every effect loaded.
    void OpenAndLoadAll() {
        Open();
        for (int i = 0; i < BGM_COUNT; i++) soundLoadBuffer(i, Bgm(i).c_str(), -1);
        for (int i = 0; i < SE_COUNT; i++) soundLoadBufferSE(i, Se(i).c_str());
        AudioLogClear();
    }

    // Plays the effect and returns the channel it was started on, or -1
    // when the mixer was not asked to play it.
    int PlaySe(int slot) {
        const size_t before = AudioLog().size();
        soundPlaySe(slot);
        for (size_t i = before; i < AudioLog().size(); i++)
            if (AudioLog()[i].kind == AudioCall::PlaySe) return AudioLog()[i].channel;
        return -1;
    }

    // The sample held by an effect slot, learnt by playing it once.
    Mix_Chunk *ChunkOf(int slot) {
        const size_t before = AudioLog().size();
        soundPlaySe(slot);
        for (size_t i = before; i < AudioLog().size(); i++)
            if (AudioLog()[i].kind == AudioCall::PlaySe)
                return static_cast<Mix_Chunk *>(const_cast<void *>(AudioLog()[i].chunk_or_music));
        return nullptr;
    }

    // The piece held by a music slot, learnt by playing it once.
    const void *MusicOf(int slot) {
        const size_t before = AudioLog().size();
        soundPlayBgm(slot);
        for (size_t i = before; i < AudioLog().size(); i++)
            if (AudioLog()[i].kind == AudioCall::PlayMusic) return AudioLog()[i].chunk_or_music;
        return nullptr;
    }

    std::string dir_;
};

// ---------------------------------------------------------------------------
// Opening the device

TEST_F(SoundTest, OpensTheDeviceWithThisProgramsBuffer) {
#ifdef KOVRIN_GP2X
    const int expectedBuffer = 128;  // the handheld wants low latency
#else
    const int expectedBuffer = 4096;
#endif
    soundInitBuffer();

    const std::vector<AudioCall> opens = CallsOf(AudioCall::OpenAudio);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].frequency, 44100);
    EXPECT_EQ(opens[0].format, static_cast<unsigned>(AUDIO_S16LSB));
    EXPECT_EQ(opens[0].channels, 2);
    EXPECT_EQ(opens[0].chunksize, expectedBuffer);

    int frequency = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&frequency, &format, &channels), 0);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(format, AUDIO_S16LSB);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(Mix_AllocateChannels(-1), SOUND_CHANNEL_MAX);
}

TEST_F(SoundTest, ReleaseClosesTheDevice) {
    OpenAndLoadAll();
    soundPlayBgm(BGM_TITLE);
    soundPlaySe(SE_HIT);
    soundRelease();
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);

    // Nothing is asked of the closed mixer afterwards.
    AudioLogClear();
    soundPlayBgm(BGM_TITLE);
    soundStopBgm(BGM_TITLE);
    soundPlaySe(SE_HIT);
    soundStopSe(SE_HIT);
    soundStopSeAll();
    EXPECT_TRUE(AudioLog().empty());
}

// ---------------------------------------------------------------------------
// Channel bookkeeping

struct ChannelCase {
    const char *name;
    std::vector<int> plays;     // effect slots played in this order
    std::vector<int> channels;  // channel each play took, -1 not played
};

void PrintTo(const ChannelCase &c, std::ostream *os) { *os << c.name; }

class SoundChannelTest : public SoundTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(SoundChannelTest, EachPlayTakesTheLowestFreeChannel) {
    const ChannelCase &c = GetParam();
    ASSERT_EQ(c.plays.size(), c.channels.size());
    OpenAndLoadAll();
    for (size_t i = 0; i < c.plays.size(); i++) {
        EXPECT_EQ(PlaySe(c.plays[i]), c.channels[i]) << "play " << i << " of effect " << c.plays[i];
        if (c.channels[i] >= 0) {
            EXPECT_EQ(Mix_Playing(c.channels[i]), 1) << "play " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SoundChannelTest,
    ::testing::Values(
        ChannelCase{"Distinct", {0, 1, 2}, {0, 1, 2}},
        // The second play cuts the first and takes the channel freed by it.
        ChannelCase{"SelectTwice", {SE_SELECT, SE_SELECT}, {0, 0}},
        ChannelCase{"ReplayFreesItsChannel", {0, 1, 2, 1, 3}, {0, 1, 2, 1, 3}},
        ChannelCase{"ReplayFirst", {0, 1, 0, 2}, {0, 1, 0, 2}},
        // The game's five effects leave three channels for others.
        ChannelCase{"GameEffectsThenOthers", {0, 1, 2, 3, 5, 4, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
        ChannelCase{"AllEightMarked", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7, -1}},
        // A marked effect still gets its own channel back when all are taken.
        ChannelCase{"FullThenReplay", {0, 1, 2, 3, 4, 5, 6, 7, 8, 6}, {0, 1, 2, 3, 4, 5, 6, 7, -1, 6}}),
    [](const ::testing::TestParamInfo<ChannelCase> &p) { return std::string(p.param.name); });

TEST_F(SoundTest, ReplayHaltsTheEarlierInstanceFirst) {
    OpenAndLoadAll();
    Mix_Chunk *first = ChunkOf(SE_HIT);
    ASSERT_NE(first, nullptr);
    PlaySe(SE_PERFECT);
    AudioLogClear();

    EXPECT_EQ(PlaySe(SE_HIT), 0);

    // Exactly: cut channel 0, then start the same sample there again.
    ASSERT_EQ(AudioLog().size(), 2u);
    EXPECT_EQ(AudioLog()[0].kind, AudioCall::HaltChannel);
    EXPECT_EQ(AudioLog()[0].channel, 0);
    EXPECT_EQ(AudioLog()[1].kind, AudioCall::PlaySe);
    EXPECT_EQ(AudioLog()[1].chunk_or_music, first);
    EXPECT_EQ(AudioLog()[1].loops, 0);  // once
    EXPECT_EQ(Mix_Playing(-1), 2);
}

TEST_F(SoundTest, FinishedEffectsKeepTheirChannelMarked) {
    OpenAndLoadAll();
    const int played[] = {SE_END, SE_HIT, SE_PERFECT, SE_CUE, SE_SELECT};
    for (int slot : played) PlaySe(slot);
    // Let them all finish.
    Mix_HaltChannel(-1);
    ASSERT_EQ(Mix_Playing(-1), 0);

    // Five entries are still marked: three channels are left, then none.
    EXPECT_EQ(PlaySe(SE_MSG), 5);
    EXPECT_EQ(PlaySe(SE_SW), 6);
    EXPECT_EQ(PlaySe(SE_JUMP), 7);
    EXPECT_EQ(PlaySe(SE_PUWA), -1);

    // Replaying any of the five reuses its own channel.
    for (int i = 0; i < 5; i++) EXPECT_EQ(PlaySe(played[i]), i) << "effect " << played[i];
}

TEST_F(SoundTest, StopSeHaltsAndFreesOnlyThatEffectsChannel) {
    OpenAndLoadAll();
    for (int slot : {0, 1, 2}) PlaySe(slot);
    AudioLogClear();

    soundStopSe(1);

    const std::vector<AudioCall> halts = CallsOf(AudioCall::HaltChannel);
    ASSERT_EQ(halts.size(), 1u);
    EXPECT_EQ(halts[0].channel, 1);
    EXPECT_EQ(Mix_Playing(0), 1);
    EXPECT_EQ(Mix_Playing(1), 0);
    EXPECT_EQ(Mix_Playing(2), 1);
    EXPECT_EQ(PlaySe(3), 1);

    // An effect that holds no channel halts nothing.
    AudioLogClear();
    soundStopSe(SE_PUWA);
    EXPECT_TRUE(CallsOf(AudioCall::HaltChannel).empty());
}

TEST_F(SoundTest, StopSeAllHaltsEveryChannelAndFreesTheTable) {
    OpenAndLoadAll();
    for (int slot : {0, 1, 2, 3, 5}) PlaySe(slot);
    AudioLogClear();

    soundStopSeAll();

    const std::vector<AudioCall> halts = CallsOf(AudioCall::HaltChannel);
    ASSERT_EQ(halts.size(), 1u);
    EXPECT_EQ(halts[0].channel, -1);
    EXPECT_EQ(Mix_Playing(-1), 0);
    // The table is empty: a replay has no earlier instance to cut.
    AudioLogClear();
    EXPECT_EQ(PlaySe(SE_CUE), 0);
    EXPECT_TRUE(CallsOf(AudioCall::HaltChannel).empty());
}

// ---------------------------------------------------------------------------
// Music

TEST_F(SoundTest, PlayBgmStartsTheSlotsPieceWithItsLoops) {
    Open();
    soundLoadBuffer(0, Bgm(0).c_str(), -1);
    soundLoadBuffer(1, Bgm(1).c_str(), 3);
    AudioLogClear();

    soundPlayBgm(0);
    soundPlayBgm(1);

    const std::vector<AudioCall> plays = CallsOf(AudioCall::PlayMusic);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].loops, -1);
    EXPECT_EQ(plays[1].loops, 3);
    EXPECT_NE(plays[0].chunk_or_music, nullptr);
    EXPECT_NE(plays[1].chunk_or_music, plays[0].chunk_or_music);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(SoundTest, LoadingAnOccupiedMusicSlotKeepsItsPiece) {
    Open();
    soundLoadBuffer(2, Bgm(2).c_str(), -1);
    const void *first = MusicOf(2);
    ASSERT_NE(first, nullptr);

    soundLoadBuffer(2, Bgm(3).c_str(), 5);
    AudioLogClear();
    soundPlayBgm(2);

    const std::vector<AudioCall> plays = CallsOf(AudioCall::PlayMusic);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].chunk_or_music, first);
    EXPECT_EQ(plays[0].loops, -1);
}

TEST_F(SoundTest, StopBgmHaltsWhateverPlaysWhenItsSlotHoldsAPiece) {
    OpenAndLoadAll();
    soundPlayBgm(BGM_TITLE);
    ASSERT_EQ(Mix_PlayingMusic(), 1);

    // An empty slot decides that nothing happens.
    soundStopBgm(20);
    EXPECT_TRUE(CallsOf(AudioCall::HaltMusic).empty());
    EXPECT_EQ(Mix_PlayingMusic(), 1);

    // Slot 0 holds a piece: the title's music stops though it came from 1.
    soundStopBgm(0);
    EXPECT_EQ(CallsOf(AudioCall::HaltMusic).size(), 1u);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(SoundTest, EverySoundOfTheRunTreePlays) {
    const std::string root = std::string(KOVRIN_ASSETS_DIR) + "/";
    const char *pieces[BGM_COUNT] = {"sound/bgm/01.ogg", "sound/bgm/02.ogg", "sound/bgm/03.ogg",
                                     "sound/bgm/04.ogg", "sound/bgm/05.ogg", "sound/bgm/06.ogg",
                                     "sound/bgm/07.ogg"};
    const char *effects[SE_COUNT] = {"sound/se/pelk.wav", "sound/se/hit1.wav", "sound/se/kan.wav",
                                     "sound/se/oo.wav",   "sound/se/msg.wav",  "sound/se/select.wav",
                                     "sound/se/sw.wav",   "sound/se/jump.wav", "sound/se/puwa.wav"};
    for (const char *f : pieces)
        if (!fs::exists(root + f)) GTEST_SKIP() << "the run tree has no " << f << " yet";
    for (const char *f : effects)
        if (!fs::exists(root + f)) GTEST_SKIP() << "the run tree has no " << f << " yet";

    Open();
    for (int i = 0; i < BGM_COUNT; i++) soundLoadBuffer(i, (root + pieces[i]).c_str(), -1);
    for (int i = 0; i < SE_COUNT; i++) soundLoadBufferSE(i, (root + effects[i]).c_str());

    for (int i = 0; i < BGM_COUNT; i++) {
        EXPECT_NE(MusicOf(i), nullptr) << pieces[i];
        EXPECT_EQ(Mix_PlayingMusic(), 1) << pieces[i];
    }
    for (int i = 0; i < SE_COUNT; i++) {
        EXPECT_NE(ChunkOf(i), nullptr) << effects[i];
        soundStopSe(i);
    }
}

// ---------------------------------------------------------------------------
// Volumes

TEST_F(SoundTest, SetVolumeReachesMusicAndEveryEffect) {
    // Steps of the volume keys: down from full, up from silence, the ends.
    const struct {
        int before, after;
    } cases[] = {{128, 118}, {18, 8}, {8, 0}, {0, 10}, {120, 128}, {5, 15}, {5, 0}, {64, 64}};
    OpenAndLoadAll();
    std::vector<Mix_Chunk *> chunks;
    for (int i = 0; i < SE_COUNT; i++) {
        chunks.push_back(ChunkOf(i));
        ASSERT_NE(chunks.back(), nullptr) << "effect " << i;
        soundStopSe(i);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " to " << c.after);
        Set_Volume(c.before);
        soundPlayBgm(BGM_TITLE);
        ASSERT_EQ(Mix_VolumeMusic(-1), c.before);

        Set_Volume(c.after);

        EXPECT_EQ(Mix_VolumeMusic(-1), c.after);
        for (int i = 0; i < SE_COUNT; i++)
            EXPECT_EQ(Mix_VolumeChunk(chunks[i], -1), c.after) << "effect " << i;

        // What starts later starts at the new volume too.
        Mix_VolumeMusic(c.before);
        soundPlayBgm(BGM_03);
        EXPECT_EQ(Mix_VolumeMusic(-1), c.after);
        Mix_VolumeChunk(chunks[SE_HIT], c.before);
        soundPlaySe(SE_HIT);
        EXPECT_EQ(Mix_VolumeChunk(chunks[SE_HIT], -1), c.after);
    }
}

TEST_F(SoundTest, VolumesBeyondTheScaleAreHeldToIt) {
    // Only an edited settings file holds such volumes; the mixer takes 0 to
    // 128, and the percentage arithmetic must not overflow on the way.
    const struct {
        int volume, heard;
    } cases[] = {{INT_MAX, 128}, {21474837, 128}, {129, 128}, {-1, 0}, {INT_MIN, 0}, {128, 128}, {0, 0}};
    OpenAndLoadAll();
    Mix_Chunk *hit = ChunkOf(SE_HIT);
    ASSERT_NE(hit, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.volume);
        Set_Volume(50);
        soundPlayBgm(BGM_TITLE);
        ASSERT_EQ(Mix_VolumeMusic(-1), 50);

        Set_Volume(c.volume);
        EXPECT_EQ(Mix_VolumeMusic(-1), c.heard);
        EXPECT_EQ(Mix_VolumeChunk(hit, -1), c.heard);
        soundPlayBgm(BGM_03);
        EXPECT_EQ(Mix_VolumeMusic(-1), c.heard);
        soundPlaySe(SE_HIT);
        EXPECT_EQ(Mix_VolumeChunk(hit, -1), c.heard);
    }
}

TEST_F(SoundTest, VolumeKeysStepTheMixerDownAndUp) {
    // The volume buttons: 17 down and 16 up on the handheld, joystick
    // buttons 6 and 7 on the desktop.
#ifdef KOVRIN_GP2X
    const int upButton = 16, downButton = 17;
#else
    const int upButton = 7, downButton = 6;
#endif
    const int downSteps[] = {118, 108, 98, 88, 78, 68, 58, 48, 38, 28, 18, 8, 0, 0};
    const int upSteps[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 128, 128};
    ScriptReset();
    ScriptAttachJoystick();
    KeyInit();
    OpenAndLoadAll();
    Mix_Chunk *hit = ChunkOf(SE_HIT);
    ASSERT_NE(hit, nullptr);
    soundPlayBgm(BGM_TITLE);
    gameflag[GF_VOLUME] = 128;

    auto push = [&](int button, int expected) {
        ScriptHoldButton(button, ScriptFrame());
        KeyInput();
        system_keys();
        FPSWait();
        KeyInput();  // released again
        FPSWait();
        EXPECT_EQ(gameflag[GF_VOLUME], expected) << "step to " << expected;
        EXPECT_EQ(Mix_VolumeMusic(-1), expected);
        EXPECT_EQ(Mix_VolumeChunk(hit, -1), expected);
    };
    for (int v : downSteps) push(downButton, v);
    for (int v : upSteps) push(upButton, v);
    closePAD();
}

TEST_F(SoundTest, MusicVolumeAloneWaitsForTheNextPiece) {
    OpenAndLoadAll();
    soundPlayBgm(BGM_01);
    ASSERT_EQ(Mix_VolumeMusic(-1), 128);

    soundSetVolumeBgm(40);
    EXPECT_EQ(Mix_VolumeMusic(-1), 128);

    soundPlayBgm(BGM_TITLE);
    EXPECT_EQ(Mix_VolumeMusic(-1), 40);
}

TEST_F(SoundTest, EffectVolumeAloneAppliesToMusicAtOnce) {
    OpenAndLoadAll();
    Mix_Chunk *hit = ChunkOf(SE_HIT);
    ASSERT_NE(hit, nullptr);
    soundPlayBgm(BGM_01);

    soundSetVolumeAll(72);

    EXPECT_EQ(Mix_VolumeMusic(-1), 72);
    EXPECT_EQ(Mix_VolumeChunk(hit, -1), 72);
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(SoundTest, WithoutAnAudioDeviceNothingIsPlayed) {
    AudioLogFailOpen(true);
    soundInitBuffer();
    ASSERT_EQ(CallsOf(AudioCall::OpenAudio).size(), 1u);
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0);
    for (int i = 0; i < BGM_COUNT; i++) soundLoadBuffer(i, Bgm(i).c_str(), -1);
    for (int i = 0; i < SE_COUNT; i++) soundLoadBufferSE(i, Se(i).c_str());
    AudioLogClear();

    soundPlayBgm(BGM_TITLE);
    soundPlaySe(SE_HIT);
    soundStopSe(SE_HIT);
    soundStopBgm(BGM_TITLE);
    soundStopSeAll();
    Set_Volume(64);

    EXPECT_TRUE(AudioLog().empty());
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

TEST_F(SoundTest, MissingMusicSilencesOnlyItsSlot) {
    Open();
    soundLoadBuffer(0, Missing().c_str(), -1);
    soundLoadBuffer(1, Bgm(1).c_str(), -1);
    for (int i = 0; i < SE_COUNT; i++) soundLoadBufferSE(i, Se(i).c_str());
    AudioLogClear();

    soundPlayBgm(0);
    soundStopBgm(0);
    EXPECT_TRUE(AudioLog().empty());

    soundPlayBgm(1);
    EXPECT_EQ(CallsOf(AudioCall::PlayMusic).size(), 1u);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(PlaySe(SE_HIT), 0);
}

// A bad effect file: missing, empty, or not a WAV.
struct BadEffectCase {
    const char *name;
    const char *contents;  // nullptr: the file does not exist
};

void PrintTo(const BadEffectCase &c, std::ostream *os) { *os << c.name; }

class SoundBadEffectTest : public SoundTest, public ::testing::WithParamInterface<BadEffectCase> {};

TEST_P(SoundBadEffectTest, TurnsAllSoundOff) {
    const BadEffectCase &c = GetParam();
    std::string bad = Missing();
    if (c.contents != nullptr) {
        bad = dir_ + "/bad.wav";
        WriteText(bad, c.contents);
    }
    Open();
    for (int i = 0; i < BGM_COUNT; i++) soundLoadBuffer(i, Bgm(i).c_str(), -1);
    soundPlayBgm(BGM_TITLE);  // music started before the failure
    for (int i = 0; i < SE_COUNT; i++) soundLoadBufferSE(i, i == SE_CUE ? bad.c_str() : Se(i).c_str());
    AudioLogClear();

    soundPlayBgm(BGM_01);
    soundStopBgm(BGM_01);
    for (int i = 0; i < SE_COUNT; i++) soundPlaySe(i);

    EXPECT_TRUE(CallsOf(AudioCall::PlayMusic).empty());
    EXPECT_TRUE(CallsOf(AudioCall::HaltMusic).empty());
    EXPECT_TRUE(CallsOf(AudioCall::PlaySe).empty());
    EXPECT_EQ(Mix_Playing(-1), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundBadEffectTest,
                         ::testing::Values(BadEffectCase{"Missing", nullptr}, BadEffectCase{"Empty", ""},
                                           BadEffectCase{"NotAWav", "this is not a sample"}),
                         [](const ::testing::TestParamInfo<BadEffectCase> &p) {
                             return std::string(p.param.name);
                         });

TEST_F(SoundTest, OutOfRangeSlotsDoNothingAndHarmNothing) {
    // Negative and too large slot numbers; -1 is also the mark of a free
    // channel.
    const int slots[] = {-1, -2, -32, INT_MIN, SOUND_SLOT_MAX, SOUND_SLOT_MAX + 1, 1000, INT_MAX};
    OpenAndLoadAll();
    soundPlayBgm(BGM_TITLE);
    for (int slot : slots) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        ASSERT_EQ(PlaySe(SE_END), 0);
        AudioLogClear();

        soundLoadBuffer(slot, Bgm(0).c_str(), -1);
        soundLoadBufferSE(slot, Missing().c_str());  // would turn sound off if it counted
        soundPlayBgm(slot);
        soundStopBgm(slot);
        soundPlaySe(slot);
        soundStopSe(slot);

        EXPECT_TRUE(AudioLog().empty());
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        EXPECT_EQ(Mix_Playing(0), 1);
        // Sound is still on and no channel entry was touched.
        for (int ch = 1; ch < SOUND_CHANNEL_MAX; ch++) EXPECT_EQ(PlaySe(ch), ch);
        soundStopSeAll();
    }
}

TEST_F(SoundTest, EmptySlotsPlayAndStopNothing) {
    OpenAndLoadAll();
    AudioLogClear();
    for (int slot : {int{SE_COUNT}, 20, SOUND_SLOT_MAX - 1}) {
        soundPlayBgm(slot);
        soundStopBgm(slot);
        soundPlaySe(slot);
        soundStopSe(slot);
    }
    EXPECT_TRUE(AudioLog().empty());
    EXPECT_EQ(PlaySe(SE_SELECT), 0);
}

}  // namespace
