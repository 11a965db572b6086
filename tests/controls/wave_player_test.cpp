// Wave data kept in memory and the player that hands it to the system.
#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>

#include <string>
#include <vector>

#include "Exceptions.h"
#include "TestSupport.h"
#include "gui/GuiTestSupport.h"
#include "wavctrl.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A whole WAV file: 8-bit mono silence of Samples samples at 8000 Hz.
Bytes WaveFile(uint32_t samples)
{
    Bytes file;
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(s[i]));
    };
    auto le = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    text("RIFF");
    le(36 + samples, 4);
    text("WAVE");
    text("fmt ");
    le(16, 4);
    le(WAVE_FORMAT_PCM, 2);
    le(1, 2);
    le(8000, 4);
    le(8000, 4);
    le(1, 2);
    le(8, 2);
    text("data");
    le(samples, 4);
    file.insert(file.end(), samples, 0x80);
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
    TMemoryStream stored;
    wave.SaveToStream(stored);
    TepWave again;
    stored.SetPosition(0);
    again.LoadFromStream(stored);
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

TEST(WavePlayer, ReplacingAWaveThatPlaysOnItsOwn)
{
    auto* player = new TepWavePlayer(nullptr);
    player->SetOptions(WavePlayOption(wpoAsync));
    Load(player->Wave(), WaveFile(8000));
    EXPECT_TRUE(player->Play());
    // The sound goes on from the player's own copy of the bytes.
    Load(player->Wave(), WaveFile(40));
    player->Wave().Data().Clear();
    Sleep(50);
    EXPECT_FALSE(player->Play()) << "nothing left to play";
    player->Free();
}
