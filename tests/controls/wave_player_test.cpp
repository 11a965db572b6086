// Wave data kept in memory and the player that hands it to the system.
#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>

#include <string>
#include <vector>

#include "Exceptions.h"
#include "Filer.h"
#include "TestSupport.h"
#include "gui/ControlTestSupport.h"
#include "gui/GuiTestSupport.h"
#include "wavctrl.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A whole WAV file of silence: Bytes bytes of PCM samples, by default
// 8-bit mono at 8000 Hz.
Bytes WaveFile(uint32_t bytes, uint32_t rate = 8000, uint16_t channels = 1, uint16_t bits = 8)
{
    Bytes file;
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(s[i]));
    };
    auto le = [&](uint32_t value, int count) {
        for (int i = 0; i < count; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const uint16_t frame = static_cast<uint16_t>(channels * bits / 8);
    text("RIFF");
    le(36 + bytes, 4);
    text("WAVE");
    text("fmt ");
    le(16, 4);
    le(WAVE_FORMAT_PCM, 2);
    le(channels, 2);
    le(rate, 4);
    le(rate * frame, 4);
    le(frame, 2);
    le(bits, 2);
    text("data");
    le(bytes, 4);
    file.insert(file.end(), bytes, bits == 8 ? 0x80 : 0);
    return file;
}

Bytes BytesOf(TepWave& wave)
{
    const auto* p = static_cast<const uint8_t*>(wave.Data().Memory());
    return Bytes(p, p + wave.Data().GetSize());
}

void Load(TepWave& wave, const Bytes& bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
    wave.LoadFromStream(stream);
}

}  // namespace

TEST(Wave, StoredDataRoundTrips)
{
    const Bytes file = WaveFile(400);
    TepWave wave;
    EXPECT_FALSE(wave.DataStored());
    int changes = 0;
    wave.OnChange = [&](TObject*) { ++changes; };
    Load(wave, file);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(wave.Modified());
    EXPECT_TRUE(wave.DataStored());
    // Through the form's stream as "Data".
    TMemoryStream stored;
    TWriter(stored).WriteProperties(wave);
    stored.SetPosition(0);
    TepWave again;
    TReader(stored).ReadProperties(again);
    EXPECT_EQ(BytesOf(again), file);
    // An empty wave stores nothing: reading its stream leaves a wave as it was.
    TepWave empty;
    TMemoryStream none;
    TWriter(none).WriteProperties(empty);
    none.SetPosition(0);
    TReader(none).ReadProperties(again);
    EXPECT_EQ(BytesOf(again), file);

    tvmtest::ScratchDir dir;
    wave.SaveToFile(dir.Path() + "tone.wav");
    EXPECT_EQ(tvmtest::ReadFile(dir.Path() + "tone.wav"), file);
    TepWave fromFile;
    fromFile.LoadFromFile(dir.Path() + "tone.wav");
    EXPECT_EQ(BytesOf(fromFile), file);
    EXPECT_THROW(fromFile.LoadFromFile(dir.Path() + "missing.wav"), EFOpenError);
    EXPECT_EQ(BytesOf(fromFile), file) << "a failed load keeps what was there";

    // Assigned waves keep copies of their own.
    {
        TepWave copy;
        copy.Assign(&wave);
        Load(wave, WaveFile(10));
        EXPECT_EQ(BytesOf(copy), file);
    }
    EXPECT_EQ(BytesOf(wave), WaveFile(10));
}

TEST(WavePlayer, OptionsGiveTheSoundFlags)
{
    TepWavePlayer player(nullptr);
    EXPECT_EQ(player.SoundFlags(), SND_MEMORY);
    player.SetOptions(WavePlayOption(wpoAsync) | WavePlayOption(wpoLoop));
    EXPECT_EQ(player.SoundFlags(), 13);
    player.SetOptions(WavePlayOption(wpoSync) | WavePlayOption(wpoNoDefault) | WavePlayOption(wpoNoStop));
    EXPECT_EQ(player.SoundFlags(), SND_MEMORY | SND_NODEFAULT | SND_NOSTOP);
}

TEST(WavePlayer, PlaysOnlyAnEnabledWaveWithData)
{
    TepWavePlayer player(nullptr);
    std::vector<std::string> events;
    player.BeforePlay = [&](TObject*) { events.push_back("before"); };
    player.AfterPlay = [&](TObject*) { events.push_back("after"); };
    EXPECT_FALSE(player.Play()) << "an empty wave plays nothing, not the system's default sound";
    Load(player.Wave(), WaveFile(80));
    player.Enabled = false;
    EXPECT_FALSE(player.Play());
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after", "before", "after"}));
    player.Enabled = true;
    EXPECT_TRUE(player.Play());
}

TEST(WavePlayer, ASoundPlayingOnItsOwnOutlivesTheWaveItCameFrom)
{
    TepWavePlayer player(nullptr);
    player.SetOptions(WavePlayOption(wpoAsync));
    // Blocks this large go back to the system when freed, so reading one
    // afterwards faults; at 192 kHz stereo it plays for under a second.
    Load(player.Wave(), WaveFile(700000, 192000, 2, 16));
    ASSERT_TRUE(player.Play());
    // A larger wave moves the data to a new block and frees the old one
    // while the sound goes on.
    Load(player.Wave(), WaveFile(1400000));
    player.SetOptions(WavePlayOption(wpoNoStop));
    Load(player.Wave(), WaveFile(8));
    EXPECT_FALSE(player.Play()) << "the first sound still plays";
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return player.Play(); })) << "and ends";
}
