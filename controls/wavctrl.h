#pragma once
// A whole WAV file kept in memory and streamed with a form, and a component
// that plays one through the system's sound player.
#include "Components.h"
#include "Persistent.h"
#include "Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TepWave : public TPersistent {
public:
    TepWave();
    std::string ClassName() const override { return "TepWave"; }
    // Another wave's bytes are copied; null copies nothing. Both mark the
    // wave modified and fire OnChange.
    void Assign(const TPersistent* source) override;

    // The stream's content from its position, in place of the wave's.
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream) const;
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName) const;

    TMemoryStream& Data() { return data_; }
    // A wave with no bytes plays nothing.
    bool Present() const { return const_cast<TMemoryStream&>(data_).GetSize() > 0; }
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }
    // The streamed "Data", written whenever the wave has bytes.
    bool DataStored() const { return Present(); }

    TNotifyEvent OnChange;

protected:
    // "Data": the bytes as they are.
    void DefineProperties(TFiler& filer) override;

private:
    void Changed();

    bool modified_ = false;
    TMemoryStream data_;
};

enum TepWavePlayOpt { wpoSync, wpoAsync, wpoNoDefault, wpoLoop, wpoNoStop };
using TOptionsSet = unsigned;
constexpr TOptionsSet WavePlayOption(TepWavePlayOpt option) { return 1u << option; }

class TepWavePlayer : public TComponent {
public:
    explicit TepWavePlayer(TComponent* owner);
    // Stops any sound still playing first.
    ~TepWavePlayer() override;
    std::string ClassName() const override { return "TepWavePlayer"; }

    bool Enabled = true;
    TOptionsSet Options() const { return options_; }
    // SND_MEMORY and the flag of each option.
    void SetOptions(TOptionsSet options);
    uint16_t SoundFlags() const { return flags_; }
    TepWave& Wave() { return wave_; }
    void SetWave(const TepWave* wave) { wave_.Assign(wave); }

    // BeforePlay, the sound when enabled and the wave has bytes, AfterPlay;
    // answers whether the sound played (or started).
    bool Play();

    TNotifyEvent BeforePlay;
    TNotifyEvent AfterPlay;

private:
    TOptionsSet options_ = WavePlayOption(wpoSync);
    uint16_t flags_;
    TepWave wave_;
    // The bytes the sound system reads while a sound plays on its own:
    // replacing the wave meanwhile cannot pull them away.
    std::vector<uint8_t> playing_;
};
