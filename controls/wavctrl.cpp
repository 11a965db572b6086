#include "wavctrl.h"

#include "Filer.h"

#include <windows.h>
#include <mmsystem.h>

TepWave::TepWave() = default;

void TepWave::Assign(const TPersistent* source)
{
    if (source && !dynamic_cast<const TepWave*>(source)) {
        TPersistent::Assign(source);
        return;
    }
    if (auto* other = static_cast<const TepWave*>(source); other && other != this) {
        data_.Clear();
        const_cast<TepWave*>(other)->data_.SaveToStream(data_);
    }
    Changed();
}

void TepWave::DefineProperties(TFiler& filer)
{
    filer.DefineBinaryProperty(
        "Data", [this](TStream& stream) { LoadFromStream(stream); },
        [this](TStream& stream) { SaveToStream(stream); }, DataStored());
}

void TepWave::LoadFromStream(TStream& stream)
{
    data_.Clear();
    const int64_t left = stream.GetSize() - stream.GetPosition();
    if (left > 0) data_.CopyFrom(stream, left);
    Changed();
}

void TepWave::SaveToStream(TStream& stream) const
{
    const_cast<TMemoryStream&>(data_).SaveToStream(stream);
}

void TepWave::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

void TepWave::SaveToFile(const std::string& fileName) const
{
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

void TepWave::Changed()
{
    modified_ = true;
    if (OnChange) OnChange(this);
}

TepWavePlayer::TepWavePlayer(TComponent* owner) : TComponent(owner), flags_(SND_MEMORY) {}

TepWavePlayer::~TepWavePlayer()
{
    sndPlaySoundA(nullptr, 0);
}

void TepWavePlayer::SetOptions(TOptionsSet options)
{
    if (options == options_) return;
    options_ = options;
    uint16_t flags = SND_MEMORY;
    if (options & WavePlayOption(wpoAsync)) flags |= SND_ASYNC;
    if (options & WavePlayOption(wpoNoDefault)) flags |= SND_NODEFAULT;
    if (options & WavePlayOption(wpoLoop)) flags |= SND_LOOP;
    if (options & WavePlayOption(wpoNoStop)) flags |= SND_NOSTOP;
    flags_ = flags;
}

bool TepWavePlayer::Play()
{
    if (BeforePlay) BeforePlay(this);
    bool played = false;
    if (Enabled && wave_.Present()) {
        TMemoryStream& data = wave_.Data();
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data.Memory()),
                                   static_cast<const uint8_t*>(data.Memory()) + data.GetSize());
        played = sndPlaySoundA(reinterpret_cast<LPCSTR>(bytes.data()), flags_) != FALSE;
        // A started sound stopped the one before it: only then may its
        // bytes go. One that did not start leaves the playing one alone.
        if (played) playing_ = std::move(bytes);
    }
    if (AfterPlay) AfterPlay(this);
    return played;
}
