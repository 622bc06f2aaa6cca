// The audio stand-in: a stream played from memory whose position follows what
// is heard, its level, its end, bad bytes, and the silent sink where there is
// no device or the device plays to no one (SDL's dummy driver, which these
// tests run on). Tracks are encoded by the test.
#include <gtest/gtest.h>

#include <vorbis/vorbisenc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "media/resources.h"
#include "platform/audio/bass.h"
#include "platform/audio/music_time.h"
#include "platform/audio/stream.h"
#include "support/resource_faults.h"
#include "support/test_support.h"

namespace {

constexpr int kRate = 44100;

using Clock = std::chrono::steady_clock;

// Encodes `samples` stereo samples, sample(sample, channel) in [-1, 1], as Ogg Vorbis.
std::string EncodeTrack(int samples, const std::function<double(int, int)>& sample)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 2, kRate, 0.6f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::string out;
    ogg_page page;
    ogg_packet packet;
    auto flushPages = [&](bool force) {
        while (force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.append(reinterpret_cast<char*>(page.header), page.header_len);
            out.append(reinterpret_cast<char*>(page.body), page.body_len);
        }
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    flushPages(true);
    constexpr int kChunk = 4096;
    auto encodeWritten = [&](int count) {
        vorbis_analysis_wrote(&dsp, count);  // a count of 0 ends the stream
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                flushPages(false);
            }
        }
    };
    for (int done = 0; done < samples; done += kChunk) {
        int count = std::min(kChunk, samples - done);
        float** buffer = vorbis_analysis_buffer(&dsp, count);
        for (int i = 0; i < count; ++i) {
            buffer[0][i] = static_cast<float>(sample(done + i, 0));
            buffer[1][i] = static_cast<float>(sample(done + i, 1));
        }
        encodeWritten(count);
    }
    encodeWritten(0);
    flushPages(true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Silence on the left, a full-scale 1 kHz tone on the right.
double RightToneOnly(int sample, int channel)
{
    return channel == 1 ? std::sin(2 * M_PI * 1000.0 * sample / kRate) : 0.0;
}

double Quiet(int sample, int)
{
    return 0.1 * std::sin(2 * M_PI * 440.0 * sample / kRate);
}

double SecondsOf(HSTREAM stream)
{
    return BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream));
}

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double SecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A read of a stream's position, with the steady clock read just before and
// just after it: the moment the position stands for lies between the two.
struct ClockReading {
    Clock::time_point before;
    double position;  // seconds
    Clock::time_point after;
};

ClockReading ReadClock(HSTREAM stream)
{
    ClockReading r;
    r.before = Clock::now();
    r.position = SecondsOf(stream);
    r.after = Clock::now();
    return r;
}

// On the silent sink the position is the steady clock's time since the start,
// in samples. So between any two reads it has moved by no less than the time
// from the end of the first read to the start of the second, and no more than
// from the start of the first to the end of the second, give or take the
// sink's allowed step. A machine's load only widens these bounds (a read that
// waits for the processor takes longer); a clock that stalls, jumps or runs at
// another rate falls outside them.
constexpr double kSinkStep = 0.001;  // seconds: the largest step the sink may take

void ExpectFollowsTheSteadyClock(const ClockReading& a, const ClockReading& b, const std::string& which)
{
    const double moved = b.position - a.position;
    EXPECT_GE(moved, SecondsBetween(a.after, b.before) - kSinkStep) << which << ": the clock fell behind (stalled or slow)";
    EXPECT_LE(moved, SecondsBetween(a.before, b.after) + kSinkStep) << which << ": the clock ran ahead (jumped or fast)";
}

class LiveAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);  // plays to no one: the silent sink
        SDL_Init(0);
        ASSERT_TRUE(BASS_Init(1, kRate, 0, nullptr, nullptr));
        BASS_Start();
    }
    void TearDown() override
    {
        BASS_Free();
        SDL_Quit();
    }
    HSTREAM Play(const std::string& bytes, DWORD flags = BASS_STREAM_AUTOFREE)
    {
        HSTREAM s = BASS_StreamCreateFile(TRUE, bytes.data(), 0, static_cast<DWORD>(bytes.size()), flags);
        BASS_ChannelPlay(s, FALSE);
        return s;
    }
};

// Reads a few milliseconds apart for three seconds: every read sees the
// position where the steady clock puts it, from one read to the next and from
// the first to the last (a rate off by more than a thousandth shows there).
TEST_F(LiveAudio, PositionFollowsTheSteadyClockAndNeverGoesBack)
{
    constexpr auto kReadFor = std::chrono::seconds(3);
    constexpr auto kReadEvery = std::chrono::milliseconds(4);
    std::string track = EncodeTrack(8 * kRate, Quiet);  // long enough that a stalled test thread does not reach its end
    HSTREAM s = Play(track);
    ASSERT_NE(s, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let the output settle
    const ClockReading first = ReadClock(s);
    ClockReading previous = first;
    int reads = 0;
    while (previous.after - first.before < kReadFor) {
        std::this_thread::sleep_for(kReadEvery);
        const ClockReading now = ReadClock(s);
        ++reads;
        ASSERT_GE(now.position, previous.position) << "position went backwards at read " << reads;
        ExpectFollowsTheSteadyClock(previous, now, "read " + std::to_string(reads));
        if (HasFailure())
            break;  // one read's story is enough
        previous = now;
    }
    ExpectFollowsTheSteadyClock(first, previous, "first to last read");
}

TEST_F(LiveAudio, LevelReportsTheRightChannelInTheHighHalf)
{
    std::string track = EncodeTrack(3 * kRate, RightToneOnly);
    HSTREAM s = Play(track);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    DWORD level = BASS_ChannelGetLevel(s);
    EXPECT_LT(level & 0xFFFF, 300u) << "left is silent";
    EXPECT_GT(level >> 16, 30000u) << "right is full scale";
    EXPECT_LE(level >> 16, 32768u);
}

TEST_F(LiveAudio, AutoFreeStreamFreesItselfAtTheEnd)
{
    std::string track = EncodeTrack(kRate / 2, Quiet);
    HSTREAM s = Play(track);
    ASSERT_NE(s, 0u);
    EXPECT_GE(SecondsOf(s), 0.0);
    auto start = Clock::now();
    while (BASS_ChannelGetPosition(s) != ~QWORD(0) && Since(start) < 5.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(BASS_ChannelGetPosition(s), ~QWORD(0));
    EXPECT_LT(SecondsOf(s), 0.0);
    EXPECT_EQ(BASS_ChannelGetLevel(s), ~DWORD(0));
    EXPECT_GT(Since(start), 0.3) << "it ends when the half second has been heard, not before";
}

TEST_F(LiveAudio, BytesThatAreNotOggVorbisGiveHandleZero)
{
    std::string garbage(5000, '\x5A');
    std::string truncated = EncodeTrack(kRate, Quiet).substr(0, 100);
    for (const std::string& bytes : {garbage, truncated, std::string("OggS")}) {
        EXPECT_EQ(BASS_StreamCreateFile(TRUE, bytes.data(), 0, static_cast<DWORD>(bytes.size()), 0), 0u);
        EXPECT_NE(BASS_ErrorGetCode(), BASS_OK);
    }
    EXPECT_EQ(BASS_StreamCreateFile(TRUE, nullptr, 0, 10, 0), 0u);
    EXPECT_EQ(BASS_ChannelGetPosition(0), ~QWORD(0));
    EXPECT_LT(BASS_ChannelBytes2Seconds(12345, 0), 0.0);
    EXPECT_FALSE(BASS_ChannelPlay(0, FALSE));
}

// Plays 3 s of a quiet track through the output BASS_Init chooses and reads
// its clock 200 ms in and again `apart` later; what was said on standard
// error goes to `said`.
struct TwoReadings {
    ClockReading first;
    ClockReading second;
    std::string said;
};
TwoReadings ReadTheClockOfAQuietTrack(std::chrono::milliseconds apart)
{
    SDL_Init(0);
    StderrCapture err;
    BASS_Init(1, kRate, 0, nullptr, nullptr);
    BASS_Start();
    std::string track = EncodeTrack(3 * kRate, Quiet);
    HSTREAM s = BASS_StreamCreateFile(TRUE, track.data(), 0, static_cast<DWORD>(track.size()), 0);
    BASS_ChannelPlay(s, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    TwoReadings readings;
    readings.first = ReadClock(s);
    std::this_thread::sleep_for(apart);
    readings.second = ReadClock(s);
    BASS_Free();
    SDL_Quit();
    readings.said = err.Text();
    return readings;
}

TEST(SilentSink, NoDeviceStillPlaysInRealTimeAndSaysSo)
{
    setenv("SDL_AUDIODRIVER", "nonesuch", 1);
    const auto [first, second, said] = ReadTheClockOfAQuietTrack(std::chrono::milliseconds(1000));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_GT(second.position, first.position) << "the clock runs without a device";
    ExpectFollowsTheSteadyClock(first, second, "a second apart");
    EXPECT_EQ(said, "No audio output device: playing silently\n");
}

// The environment's choice of output, where no sound server answers: a
// forced output that cannot open is not replaced by another; a name the
// program does not know is said and the choice made as without it.
struct ChoiceCase {
    const char* name;
    const char* vornakAudio;
    const char* sdlDriver;
    const char* said;   // the whole of standard error
};
const ChoiceCase kChoices[] = {
    {"ForcedServerWithNoneAnsweringIsNoDevice", "pulse", "dummy", "No audio output device: playing silently\n"},
    {"ForcedSdlDeviceThatCannotOpenIsNoDevice", "sdl", "nonesuch", "No audio output device: playing silently\n"},
    {"ForcedSilentSinkIsNoMissingDevice", "silent", "nonesuch", ""},
    {"AnUnknownNameIsSaidAndTheChoiceMadeWithoutIt", "speakers", "dummy",
     "VORNAK_AUDIO names no output: \"speakers\" (pulse, sdl or silent); choosing one\n"},
};

class OutputChoice : public ::testing::TestWithParam<ChoiceCase> {
protected:
    void SetUp() override { setenv("PULSE_SERVER", "unix:/nonexistent/vornak-no-server", 1); }
    void TearDown() override
    {
        unsetenv("VORNAK_AUDIO");
        unsetenv("PULSE_SERVER");
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

TEST_P(OutputChoice, SaysWhatItChoseAndTheClockRuns)
{
    const ChoiceCase& c = GetParam();
    setenv("VORNAK_AUDIO", c.vornakAudio, 1);
    setenv("SDL_AUDIODRIVER", c.sdlDriver, 1);
    const auto [first, second, said] = ReadTheClockOfAQuietTrack(std::chrono::milliseconds(500));
    EXPECT_GT(second.position, first.position) << "the clock runs, whatever plays";
    EXPECT_EQ(said, c.said);
}

INSTANTIATE_TEST_SUITE_P(Environment, OutputChoice, ::testing::ValuesIn(kChoices),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// Without an audio device the track plays into a silent sink on a thread of
// its own. The fatal exits leave with status 1 while it runs, not with an abort.
// Where the system's output opens behind the show, the line that says there is
// none comes from the opening's thread once SDL has refused the driver, which
// it does at once: the exit waits a while for it, as a show would play on.
TEST(SilentSink, AFatalExitWhileItPlaysEndsWithStatusOne)
{
    constexpr auto kOpeningGivesUpWithin = std::chrono::seconds(2);
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "nonesuch", 1);
            BASS_Init(1, 44100, 0, nullptr, nullptr);
            BASS_Start();
            PlayMusicResource(kTrackEntry, false);
            std::this_thread::sleep_for(kOpeningGivesUpWithin);
            std::exit(1);
        },
        testing::ExitedWithCode(1), "No audio output device: playing silently");
}

// A track of silence with one full-scale click on both channels at
// `clickSample`, decoded whole; the click is where the decoded track peaks
// (the encoding spreads a little of it over its neighbours, each well below).
struct ClickTrack {
    std::string bytes;
    int64_t click = -1;     // sample
    DWORD peak = 0;         // the click's magnitude: left in the low 16 bits, right in the high
    int16_t loudestOther = 0;  // the largest magnitude of any other sample
};

ClickTrack MakeClickTrack(int samples, int clickSample)
{
    ClickTrack track;
    track.bytes = EncodeTrack(samples, [clickSample](int sample, int) { return sample == clickSample ? 1.0 : 0.0; });
    AudioStream stream;
    if (!stream.Open(track.bytes.data(), track.bytes.size()))
        return track;
    std::vector<int16_t> pcm(static_cast<size_t>(stream.LengthSamples()) * 2);
    const int decoded = stream.Decode(pcm.data(), static_cast<int>(stream.LengthSamples()));
    auto magnitude = [&pcm](int64_t sample, int channel) { return std::abs(pcm[sample * 2 + channel]); };
    int loudest = 0;
    for (int64_t sample = 0; sample < decoded; ++sample) {
        if (magnitude(sample, 0) > loudest) {
            loudest = magnitude(sample, 0);
            track.click = sample;
        }
    }
    track.peak = static_cast<DWORD>(magnitude(track.click, 0)) | static_cast<DWORD>(magnitude(track.click, 1)) << 16;
    for (int64_t sample = 0; sample < decoded; ++sample) {
        if (sample != track.click)
            track.loudestOther = std::max<int16_t>(track.loudestOther,
                                                   static_cast<int16_t>(std::max(magnitude(sample, 0), magnitude(sample, 1))));
    }
    return track;
}

// The level's window is the 20 ms before the position read, 882 samples:
// the click counts read at the sample after it (its last) and at the
// window's length after it (its first), and not one sample before or after
// either.
struct LevelRead {
    const char* what;
    int64_t afterClick;  // the end of the window read (excluded), in samples after the click
    bool hasClick;
};
constexpr int64_t kWindow = 882;  // samples
const LevelRead kLevelReads[] = {
    {"the click is just after the window", 0, false},
    {"the click is the window's last sample", 1, true},
    {"the click is the window's first sample", kWindow, true},
    {"the click is just before the window", kWindow + 1, false},
};

void ExpectTheClickOnlyInsideTheWindow(DWORD level, const ClickTrack& track, const LevelRead& read)
{
    if (read.hasClick) {
        EXPECT_EQ(level, track.peak) << read.what;
    } else {
        EXPECT_LE(level & 0xFFFF, static_cast<DWORD>(track.loudestOther)) << read.what;
        EXPECT_LE(level >> 16, static_cast<DWORD>(track.loudestOther)) << read.what;
    }
}

TEST(TrackLevel, TheWindowHoldsItsFirstAndLastSampleAndNoOther)
{
    const ClickTrack track = MakeClickTrack(kRate / 2, kRate / 4);
    ASSERT_GE(track.click, kWindow);
    ASSERT_GT(track.peak & 0xFFFF, 2u * static_cast<DWORD>(track.loudestOther)) << "a click, not a noise";
    AudioStream stream;
    ASSERT_TRUE(stream.Open(track.bytes.data(), track.bytes.size()));
    stream.Decode(nullptr, static_cast<int>(stream.LengthSamples()));
    for (const LevelRead& read : kLevelReads)
        ExpectTheClickOnlyInsideTheWindow(stream.PeakLevel(track.click + read.afterClick), track, read);
}

// The same window where nothing plays the track (the capture's manual clock):
// the stretch before the position is decoded for the read, after a seek when
// the read jumps back or far ahead.
TEST(TrackLevel, TheManualClockDecodesTheWholeWindowAfterASeek)
{
    const ClickTrack track = MakeClickTrack(2 * kRate, 3 * kRate / 2);
    ASSERT_GT(track.peak & 0xFFFF, 2u * static_cast<DWORD>(track.loudestOther)) << "a click, not a noise";
    ManualAudio audio;
    HSTREAM s = BASS_StreamCreateFile(TRUE, track.bytes.data(), 0, static_cast<DWORD>(track.bytes.size()), 0);
    BASS_ChannelPlay(s, FALSE);
    // First far ahead of the start, then back, then forward again.
    for (size_t i : {2u, 3u, 1u, 0u}) {
        const LevelRead& read = kLevelReads[i];
        audio.SetTime(static_cast<double>(track.click + read.afterClick) / kRate);
        ASSERT_EQ(BASS_ChannelGetPosition(s) / kBytesPerSample, static_cast<QWORD>(track.click + read.afterClick));
        ExpectTheClickOnlyInsideTheWindow(BASS_ChannelGetLevel(s), track, read);
    }
}

TEST(ManualClock, PositionIsTheOneSetAndLevelComesFromTheTrackThere)
{
    // Right channel: silent for the first second, full-scale tone after.
    std::string track = EncodeTrack(2 * kRate, [](int sample, int channel) {
        return sample >= kRate ? RightToneOnly(sample, channel) : 0.0;
    });
    ManualAudio audio;
    HSTREAM s = BASS_StreamCreateFile(TRUE, track.data(), 0, static_cast<DWORD>(track.size()), BASS_STREAM_AUTOFREE);
    BASS_ChannelPlay(s, FALSE);
    struct Case {
        double seconds;
        bool loud;
    };
    for (Case c : {Case{0.5, false}, Case{1.5, true}, Case{0.9, false}, Case{1.95, true}, Case{0.97, false}, Case{1.03, true}}) {
        audio.SetTime(c.seconds);
        EXPECT_DOUBLE_EQ(SecondsOf(s), c.seconds);
        DWORD right = BASS_ChannelGetLevel(s) >> 16;
        if (c.loud)
            EXPECT_GT(right, 30000u) << c.seconds;
        else
            EXPECT_LT(right, 3000u) << c.seconds;
    }
    AudioSetManualLevel(0x12345678);
    EXPECT_EQ(BASS_ChannelGetLevel(s), 0x12345678u);
    audio.SetTime(2.5);  // past the end: the stream has freed itself
    EXPECT_LT(SecondsOf(s), 0.0);
}

// With a display delay the position and level read are those heard
// when the picture is seen; the stream still frees itself only once its end
// has been heard. On the manual clock, whose heard position is the one set.
TEST(PictureTiming, ReadsStandForTheMomentOfDisplayButTheEndIsTheHeardOne)
{
    // Right channel: silent for the first second, full-scale tone after.
    std::string track = EncodeTrack(2 * kRate, [](int sample, int channel) {
        return sample >= kRate ? RightToneOnly(sample, channel) : 0.0;
    });
    ManualAudio audio;
    HSTREAM s = BASS_StreamCreateFile(TRUE, track.data(), 0, static_cast<DWORD>(track.size()), BASS_STREAM_AUTOFREE);
    BASS_ChannelPlay(s, FALSE);
    audio.SetTime(0.9);
    EXPECT_NEAR(SecondsOf(s), 0.9, 1e-4);
    EXPECT_LT(BASS_ChannelGetLevel(s) >> 16, 3000u);
    AudioSetPictureTiming(0.25, 0);
    EXPECT_NEAR(SecondsOf(s), 1.15, 1e-3);
    EXPECT_GT(BASS_ChannelGetLevel(s) >> 16, 30000u) << "the level is the one heard at display too";
    audio.SetTime(1.9);
    EXPECT_NEAR(SecondsOf(s), 2.0, 1e-4) << "the read position stops at the end";
    EXPECT_NE(BASS_ChannelGetPosition(s), ~QWORD(0)) << "freed before its end was heard";
    audio.SetTime(2.0);
    EXPECT_EQ(BASS_ChannelGetPosition(s), ~QWORD(0));
}

TEST(PictureTiming, ASmallerDelayNeverSendsTheReadPositionBack)
{
    std::string track = EncodeTrack(3 * kRate, Quiet);
    ManualAudio audio;
    HSTREAM s = BASS_StreamCreateFile(TRUE, track.data(), 0, static_cast<DWORD>(track.size()), 0);
    BASS_ChannelPlay(s, FALSE);
    audio.SetTime(1.0);
    AudioSetPictureTiming(0.5, 0);
    const double before = SecondsOf(s);
    EXPECT_NEAR(before, 1.5, 1e-3);
    AudioSetPictureTiming(0.0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GE(SecondsOf(s), before) << "the sound stands still: so does the picture";
    audio.SetTime(2.0);
    EXPECT_NEAR(SecondsOf(s), 2.5, 0.05) << "a new delay is reached gradually, not at once";
}

TEST(PictureTiming, BassInitStartsWithoutOne)
{
    std::string track = EncodeTrack(2 * kRate, Quiet);
    {
        ManualAudio audio;
        AudioSetPictureTiming(0.3, 0);
    }
    ManualAudio audio;
    HSTREAM s = BASS_StreamCreateFile(TRUE, track.data(), 0, static_cast<DWORD>(track.size()), 0);
    BASS_ChannelPlay(s, FALSE);
    audio.SetTime(1.0);
    EXPECT_NEAR(SecondsOf(s), 1.0, 1e-4);
}

}  // namespace
