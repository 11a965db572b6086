/*
 * Carries a movie's sound between two threads. The movie's thread queues commands through Send
 * under commandsLock_ and reads back stream state and voice reports. The mixer's thread, in Mix,
 * applies those commands, then mixes event-sound voices, clip and root streams and the feeds into
 * one interleaved buffer. The root stream's state (generation_, streamPlaying_, streamHeard_,
 * streamStartPosition_, streamEnd_, loopOffer_) is shared under streamLock_, and every start or
 * stop bumps generation_ so that the mixer's news of an older stream is ignored. played_, set by
 * Played, is the device's position, against which the stream's end and the frame its sound has
 * reached are judged.
 */
#include "MovieSound.h"

#include <algorithm>
#include <cmath>

#include "SoundTags.h"

namespace tvmplayer {
namespace {

// An MP3 stream block starts with its sample count and the samples to skip;
// a defined MP3 sound with the samples to skip only.
constexpr size_t Mp3BlockHeader = 4;
constexpr size_t Mp3SoundHeader = 2;
// Sounds heard at once, as many as the player has channels; a movie that
// starts more is not heard in them, and cannot make the mixer fall behind.
constexpr size_t MaxVoices = 32;

// False for a null stream, for a frame past the blocks and for an empty block, so a frame without
// stream data never starts a stream.
bool HasBlock(const SoundStream* stream, size_t frame)
{
    return stream && frame < stream->Blocks.size() && !stream->Blocks[frame].empty();
}

// A little-endian signed 16-bit value at offset; data too short for it gives 0, which skips
// nothing. For example, bytes 0x40 0x02 give 576.
int16_t SeekSamples(std::span<const uint8_t> data, size_t offset)
{
    return data.size() < offset + 2 ? 0 : static_cast<int16_t>(data[offset] | data[offset + 1] << 8);
}

// The interleaved samples that seek samples at rate come to, never negative.
size_t SkippedSamples(int16_t seek, uint32_t rate)
{
    // The count is converted from rate by At44kHz and multiplied by MixChannels because the
    // buffers are interleaved; a seek of zero or less skips nothing.
    return seek <= 0 ? 0 : static_cast<size_t>(At44kHz(static_cast<uint64_t>(seek), rate)) * MixChannels;
}

// The envelope's level for one channel at position, in 1/32768.
int32_t EnvelopeLevel(const std::vector<EnvelopePoint>& envelope, size_t position, bool right)
{
    auto level = [right](const EnvelopePoint& point) { return static_cast<int32_t>(right ? point.Right : point.Left); };
    // No envelope means full level, so callers may scale by it and divide by 32768 unchanged.
    if (envelope.empty())
        return 32768;
    // The first point past position; the points are taken to be in rising Position order.
    auto next = std::find_if(envelope.begin(), envelope.end(),
                             [position](const EnvelopePoint& point) { return point.Position > position; });
    // Before the first point, that point's level holds; after the last, the last one's does.
    if (next == envelope.begin())
        return level(*next);
    if (next == envelope.end())
        return level(envelope.back());
    const EnvelopePoint& before = *(next - 1);
    // span is never zero here, because next->Position > position >= before.Position. The level is
    // linear between the two points: a point at 0 with level 0 and one at 100 with 32768 give 8192
    // at position 25.
    int64_t span = next->Position - before.Position;
    int64_t into = static_cast<int64_t>(position) - before.Position;
    return static_cast<int32_t>(level(before) + (level(*next) - level(before)) * into / span);
}

// Mixes one stereo pair through the 2x2 levels and adds the rounded result, so several sources add
// up in out.
void AddPair(int32_t* out, int32_t left, int32_t right, const SoundLevels& levels)
{
    out[0] += static_cast<int32_t>(std::lround(left * levels.LeftToLeft + right * levels.RightToLeft));
    out[1] += static_cast<int32_t>(std::lround(left * levels.LeftToRight + right * levels.RightToRight));
}

}

// The result equals applying inner first and then this: the left input reaches the final left by
// inner.LeftToLeft * LeftToLeft + inner.LeftToRight * RightToLeft.
SoundLevels SoundLevels::After(const SoundLevels& inner) const
{
    return {inner.LeftToLeft * LeftToLeft + inner.LeftToRight * RightToLeft,
            inner.LeftToLeft * LeftToRight + inner.LeftToRight * RightToRight,
            inner.RightToLeft * LeftToLeft + inner.RightToRight * RightToLeft,
            inner.RightToLeft * LeftToRight + inner.RightToRight * RightToRight};
}

// ---- The movie's thread ----

void MovieSound::Send(Command command)
{
    // The one way the movie's thread reaches the mixer: the commands are applied in the order
    // sent, at the start of the next Mix.
    std::lock_guard lock(commandsLock_);
    commands_.push_back(std::move(command));
}

void MovieSound::StartSounds(const Frame& frame, const MovieSounds& sounds)
{
    // A start whose sound is not found is skipped. A sync-stop start sends Stop by id, which
    // removes every voice of that sound.
    for (const SoundStart& start : frame.Sounds) {
        std::shared_ptr<const SoundDefinition> sound = sounds.Find(start);
        if (!sound)
            continue;
        if (start.Info.SyncStop)
            Send({CommandKind::Stop, nullptr, {}, sound->Id});
        else
            Send({CommandKind::Start, sound, start.Info});
    }
}

void MovieSound::EnterFrame(const Movie& movie, size_t frame, bool sequential)
{
    // A frame out of range is ignored altogether; even a running stream is left alone.
    if (frame >= movie.Frames.size())
        return;
    StartSounds(movie.Frames[frame], movie.Sounds);
    // When stepping on in order while the stream still goes on, the mixer already plays this
    // frame's blocks in sequence, so restarting would repeat sound.
    if (sequential && StreamGoesOn(movie.Sounds.Stream.get(), frame))
        return;
    // A block here starts the stream from this frame. A jump to a frame without one stops it,
    // while a step in order to such a frame lets any remaining sound run out.
    if (HasBlock(movie.Sounds.Stream.get(), frame))
        StartStream(movie, frame);
    else if (!sequential)
        StopStream();
}

// The same as EnterFrame for a sprite's timeline, with its streams keyed by clip. clipStreams_ is
// the movie thread's own record of which clips started one, since the mixer's streams_ is not read
// here.
void MovieSound::EnterClipFrame(uint64_t clip, std::span<const Frame> frames,
                                const std::shared_ptr<const SoundStream>& stream, const MovieSounds& sounds,
                                size_t frame, bool sequential)
{
    if (frame >= frames.size())
        return;
    StartSounds(frames[frame], sounds);
    if (sequential && ClipStreamPlaying(clip))
        return;
    if (HasBlock(stream.get(), frame)) {
        clipStreams_.insert(clip);
        Command command{CommandKind::StartStream, nullptr, {}, 0, stream, frame};
        command.Clip = clip;
        Send(std::move(command));
    } else if (!sequential) {
        StopClipStream(clip);
    }
}

void MovieSound::StopClipStream(uint64_t clip)
{
    // A clip that started no stream sends nothing.
    if (clipStreams_.erase(clip) == 0)
        return;
    Command command{CommandKind::StopStream};
    command.Clip = clip;
    Send(std::move(command));
}

void MovieSound::StartStream(const Movie& movie, size_t frame)
{
    double frameMilliseconds = movie.FrameMilliseconds();
    const SoundStream& stream = *movie.Sounds.Stream;
    // Without a frame length, a frame counts as one block's samples at the mixing rate. Otherwise
    // it is the frame's milliseconds at MixRate: a 50 ms frame gives MixRate / 20.
    double samplesPerFrame = frameMilliseconds > 0 ? frameMilliseconds * MixRate / 1000.0
                                                    : static_cast<double>(At44kHz(stream.SamplesPerBlock, stream.Format.Rate));
    uint64_t generation;
    {
        std::lock_guard lock(streamLock_);
        // The mixer offered a loop for the current generation and is already playing frame 0's
        // blocks right after the end. The stream is kept and only re-anchored at the end's
        // position, so no command is sent and the generation stays.
        if (frame == 0 && loopOffer_ == generation_) {
            // The mixer went on from the stream's end into this loop: its
            // sound follows the end's on its way to the device.
            loopOffer_.reset();
            streamStartPosition_ = *streamEnd_;
            streamEnd_.reset();
            streamStartFrame_ = 0;
            return;
        }
        // The new generation makes news of the previous stream's voice stale. streamHeard_ stays
        // false until the mixer first mixes this one and records where it began.
        generation = ++generation_;
        streamPlaying_ = true;
        streamHeard_ = false;
        streamEnd_.reset();
        streamStartFrame_ = frame;
        // Kept at least 1 so that the division in StreamFrame stays bounded.
        samplesPerFrame_ = std::max(samplesPerFrame, 1.0);
    }
    Send({CommandKind::StartStream, nullptr, {}, 0, movie.Sounds.Stream, frame, generation});
}

void MovieSound::StopStream()
{
    {
        std::lock_guard lock(streamLock_);
        // Bumped first so that an end the mixer reports for the old stream is ignored.
        ++generation_;
        streamPlaying_ = streamHeard_ = false;
    }
    Send({CommandKind::StopStream});
}

// lastFrame is the frame after which the timeline goes back to the first; none means it does not
// loop.
void MovieSound::LoopAfter(std::optional<size_t> lastFrame)
{
    {
        std::lock_guard lock(streamLock_);
        loopsAfter_ = lastFrame;
        // The stream is stopped only when no loop comes while the mixer has already gone on into
        // one for the current stream.
        if (lastFrame || loopOffer_ != generation_)
            return;
    }
    // The loop the mixer went on into does not come.
    StopStream();
}

void MovieSound::StopAll()
{
    // Clearing the loop and stopping the stream come first, so that Reset then clears the mixer
    // after them; the reports are cleared here at once.
    LoopAfter(std::nullopt);
    StopStream();
    clipStreams_.clear();
    Send({CommandKind::Reset});
    std::lock_guard lock(reportsLock_);
    positions_.clear();
    completed_.clear();
}

// channel lets StopScripted and SetLevels reach the voice later. A nonzero tag makes Report track
// its position and completion.
void MovieSound::StartScripted(std::shared_ptr<const SoundDefinition> sound, SoundInfo info, uint64_t channel,
                               uint32_t tag)
{
    Command command{CommandKind::Start, std::move(sound), std::move(info)};
    command.Channel = channel;
    command.Tag = tag;
    Send(std::move(command));
}

void MovieSound::StopScripted(uint64_t channel, std::optional<uint16_t> id)
{
    // Without an id every sound on the channel stops, and EveryChannel matches every channel.
    Command command{CommandKind::StopChannel, nullptr, {}, id.value_or(0)};
    command.Channel = channel;
    command.AnySound = !id;
    Send(std::move(command));
}

void MovieSound::SetLevels(uint64_t channel, const SoundLevels& levels)
{
    Command command{CommandKind::Levels};
    command.Channel = channel;
    command.Levels = levels;
    Send(std::move(command));
}

// The mixer's last report for the tag, which is the voice's End once it has completed; none if the
// tag was never reported or has been cleared.
std::optional<uint64_t> MovieSound::Position(uint32_t tag) const
{
    std::lock_guard lock(reportsLock_);
    auto found = positions_.find(tag);
    return found == positions_.end() ? std::nullopt : std::optional<uint64_t>(found->second);
}

std::vector<uint32_t> MovieSound::TakeCompleted()
{
    std::lock_guard lock(reportsLock_);
    std::vector<uint32_t> completed;
    // The swap empties the list, so each completion is handed out once.
    completed.swap(completed_);
    return completed;
}

std::shared_ptr<SoundFeed> MovieSound::OpenFeed()
{
    auto feed = std::make_shared<SoundFeed>();
    std::lock_guard lock(feedsLock_);
    feeds_.push_back(feed);
    return feed;
}

void MovieSound::CloseFeed(const std::shared_ptr<SoundFeed>& feed)
{
    std::lock_guard lock(feedsLock_);
    std::erase(feeds_, feed);
}

bool MovieSound::StreamSounding() const
{
    // Callers hold streamLock_. The stream sounds while flagged, until the device has played past
    // a known end.
    return streamPlaying_ && !(streamEnd_ && played_.load() >= *streamEnd_);
}

bool MovieSound::StreamGoesOn(const SoundStream* stream, size_t frame) const
{
    std::lock_guard lock(streamLock_);
    // The mixer played every block from the stream's start on: once the
    // device has played its end, the frames left of the blocks' run were
    // heard with it, the sound a little shorter than they are (an MP3
    // decoder's delay and padding), and starting it again would repeat its
    // end. A block after frames of none starts it again.
    return StreamSounding() || (streamPlaying_ && HasBlock(stream, frame - 1));
}

bool MovieSound::StreamPlaying() const
{
    std::lock_guard lock(streamLock_);
    return StreamSounding();
}

std::optional<size_t> MovieSound::StreamFrame() const
{
    std::lock_guard lock(streamLock_);
    // Nothing while the stream is silent or the mixer is not mixing. Before the mixer begins it,
    // the stream is at its start frame.
    if (!StreamSounding() || !mixing_.load())
        return std::nullopt;
    if (!streamHeard_)
        return streamStartFrame_;
    uint64_t played = played_.load();
    if (played <= streamStartPosition_)
        return streamStartFrame_;
    // Frames are counted from where the mixer began it: with start frame 10, samplesPerFrame_ 2205
    // and 5000 samples played since, this gives 10 + 2 = 12.
    return streamStartFrame_ + static_cast<size_t>(static_cast<double>(played - streamStartPosition_) / samplesPerFrame_);
}

// ---- The mixer's thread ----

void MovieSound::Mix(std::span<int32_t> mix, uint64_t position, SoundDecoders& decoders)
{
    // The commands are taken under the lock and applied outside it, so the movie's thread is never
    // held up by decoding.
    std::vector<Command> commands;
    {
        std::lock_guard lock(commandsLock_);
        commands.swap(commands_);
    }
    for (Command& command : commands) Apply(command, decoders);
    for (Voice& voice : voices_) MixVoice(voice, mix);
    // Reported before finished voices are removed, so their final position and completion are
    // recorded.
    Report();
    std::erase_if(voices_, [](const Voice& voice) { return voice.LoopsLeft == 0; });
    MixStreams(mix, position, decoders);
    // The feeds mix into a scratch buffer of their own, so that only EveryChannel's levels are
    // applied to them, once.
    scratch_.assign(mix.size(), 0);
    {
        std::lock_guard lock(feedsLock_);
        for (const std::shared_ptr<SoundFeed>& feed : feeds_) feed->Mix(scratch_, position);
    }
    SoundLevels levels = LevelsOf(EveryChannel);
    for (size_t i = 0; i + 1 < mix.size(); i += MixChannels) AddPair(&mix[i], scratch_[i], scratch_[i + 1], levels);
}

// The device's position, which StreamSounding and StreamFrame compare with the stream's end and
// start.
void MovieSound::Played(uint64_t position)
{
    played_.store(position);
    std::lock_guard lock(feedsLock_);
    for (const std::shared_ptr<SoundFeed>& feed : feeds_) feed->Played(position);
}

void MovieSound::Report()
{
    std::lock_guard lock(reportsLock_);
    for (const Voice& voice : voices_) {
        // Tag 0 is not tracked. A voice out of loops reports End and is listed once, since Mix
        // removes it right after.
        if (!voice.Tag)
            continue;
        positions_[voice.Tag] = voice.LoopsLeft ? voice.Position : voice.End;
        if (!voice.LoopsLeft)
            completed_.push_back(voice.Tag);
    }
}

SoundLevels MovieSound::LevelsOf(uint64_t channel) const
{
    auto levels = [this](uint64_t of) {
        auto found = levels_.find(of);
        return found == levels_.end() ? SoundLevels{} : found->second;
    };
    // A channel's own levels apply first and EveryChannel's after; a channel with none set gets a
    // default SoundLevels.
    return channel == EveryChannel ? levels(channel) : levels(EveryChannel).After(levels(channel));
}

// Drops the queued commands and all of the mixer's state, and bumps the generation so that nothing
// pending counts for the root stream.
void MovieSound::Detach()
{
    {
        std::lock_guard lock(commandsLock_);
        commands_.clear();
    }
    voices_.clear();
    decoded_.clear();
    streams_.clear();
    {
        std::lock_guard lock(reportsLock_);
        positions_.clear();
        completed_.clear();
    }
    std::lock_guard lock(streamLock_);
    ++generation_;
    streamPlaying_ = streamHeard_ = false;
}

void MovieSound::Apply(Command& command, SoundDecoders& decoders)
{
    switch (command.Kind) {
    case CommandKind::Start: {
        uint16_t id = command.Sound->Id;
        // Starts beyond MaxVoices are dropped without notice.
        if (voices_.size() >= MaxVoices)
            return;
        // A no-multiple start does nothing while a voice of the same sound plays.
        if (command.Info.SyncNoMultiple
            && std::any_of(voices_.begin(), voices_.end(), [id](const Voice& voice) { return voice.Id == id; }))
            return;
        std::shared_ptr<const Samples> pcm = Decoded(command.Sound, decoders);
        // The points are in sample frames. An OutPoint of 0 means the sound's end, and larger ones
        // are clamped to it. An empty range, such as in 100 with a 50-frame sound or a sound that
        // decoded to nothing, starts no voice.
        size_t length = pcm->size() / MixChannels;
        size_t end = command.Info.OutPoint ? std::min<size_t>(command.Info.OutPoint, length) : length;
        size_t begin = command.Info.InPoint;
        if (begin >= end)
            return;
        // A loop count of 0 plays once.
        uint32_t loops = std::max<uint32_t>(command.Info.Loops, 1);
        voices_.push_back(
            {id, std::move(pcm), std::move(command.Info), begin, end, begin, loops, command.Channel, command.Tag});
        return;
    }
    case CommandKind::Stop:
        std::erase_if(voices_, [&](const Voice& voice) { return voice.Id == command.Id; });
        return;
    case CommandKind::StopChannel:
        std::erase_if(voices_, [&](const Voice& voice) {
            return (command.Channel == EveryChannel || voice.Channel == command.Channel)
                && (command.AnySound || voice.Id == command.Id);
        });
        return;
    case CommandKind::Levels:
        levels_[command.Channel] = command.Levels;
        return;
    case CommandKind::StartStream: {
        // A new start replaces any stream the clip already had.
        streams_.erase(command.Clip);
        std::optional<StreamVoice> stream = NewStreamVoice(command.Stream, command.Frame, command.Generation, decoders);
        if (!stream) {
            // With no decoder, the root stream is reported ended without a count, which marks it
            // as not playing.
            if (command.Clip == RootClip)
                RootStreamEnded(command.Generation, std::nullopt, false);
            return;
        }
        streams_[command.Clip] = std::move(*stream);
        return;
    }
    case CommandKind::StopStream:
        streams_.erase(command.Clip);
        return;
    case CommandKind::Reset:
        voices_.clear();
        levels_.clear();
        decoded_.clear();
        streams_.clear();
        return;
    }
}

std::shared_ptr<const MovieSound::Samples> MovieSound::Decoded(const std::shared_ptr<const SoundDefinition>& sound,
                                                               SoundDecoders& decoders)
{
    // The cache is keyed by the definition's pointer. A sound without a decoder caches empty
    // samples, which Apply then never starts.
    auto found = decoded_.find(sound);
    if (found != decoded_.end())
        return found->second;
    auto pcm = std::make_shared<Samples>();
    if (std::unique_ptr<SoundDecoder> decoder = decoders.Create(sound->Format)) {
        std::span<const uint8_t> data = sound->Data;
        size_t skip = 0;
        if (sound->Format.Codec == SoundCodec::Mp3) {
            // A defined MP3 sound starts with its seek samples; these are dropped from the decoded
            // front.
            skip = SkippedSamples(SeekSamples(data, 0), sound->Format.Rate);
            data = data.subspan(std::min(data.size(), Mp3SoundHeader));
        }
        decoder->Decode(data, *pcm);
        decoder->Finish(*pcm);
        pcm->erase(pcm->begin(), pcm->begin() + static_cast<std::ptrdiff_t>(std::min(skip, pcm->size())));
        // What the codec pads its last block with is not the sound's.
        size_t declared = static_cast<size_t>(At44kHz(sound->SampleCount, sound->Format.Rate)) * MixChannels;
        // A declared count of 0 leaves the decoded length as it is.
        if (sound->SampleCount && pcm->size() > declared)
            pcm->resize(declared);
    }
    decoded_[sound] = pcm;
    return pcm;
}

void MovieSound::MixVoice(Voice& voice, std::span<int32_t> mix)
{
    const Samples& pcm = *voice.Pcm;
    const std::vector<EnvelopePoint>& envelope = voice.Info.Envelope;
    SoundLevels levels = LevelsOf(voice.Channel);
    // Works in sample frames. It stops mid-buffer once the loops are used up, and each loop goes
    // back to Begin, not to 0.
    for (size_t i = 0; i + 1 < mix.size() && voice.LoopsLeft > 0; i += MixChannels) {
        size_t at = voice.Position * MixChannels;
        int32_t left = pcm[at], right = pcm[at + 1];
        if (!envelope.empty()) {
            // An envelope level of 16384 halves the sample.
            left = left * EnvelopeLevel(envelope, voice.Position, false) / 32768;
            right = right * EnvelopeLevel(envelope, voice.Position, true) / 32768;
        }
        AddPair(&mix[i], left, right, levels);
        if (++voice.Position == voice.End) {
            voice.Position = voice.Begin;
            --voice.LoopsLeft;
        }
    }
}

void MovieSound::FillStream(StreamVoice& stream, size_t wanted)
{
    const std::vector<std::vector<uint8_t>>& blocks = stream.Stream->Blocks;
    bool mp3 = stream.Stream->Format.Codec == SoundCodec::Mp3;
    // Decodes whole blocks until enough samples are pending beyond Used or the blocks run out;
    // Finish flushes the decoder just once.
    while (stream.Pending.size() - stream.Used < wanted && stream.NextBlock < blocks.size()) {
        std::span<const uint8_t> block = blocks[stream.NextBlock++];
        if (mp3)
            block = block.subspan(std::min(block.size(), Mp3BlockHeader));
        stream.Decoder->Decode(block, stream.Pending);
    }
    if (stream.NextBlock >= blocks.size() && !stream.Finished) {
        stream.Decoder->Finish(stream.Pending);
        stream.Finished = true;
    }
    // Drops what decoded so far of the seek skip; the rest is dropped on a later fill.
    size_t dropped = std::min(stream.Skip, stream.Pending.size() - stream.Used);
    stream.Used += dropped;
    stream.Skip -= dropped;
}

std::optional<MovieSound::StreamVoice> MovieSound::NewStreamVoice(std::shared_ptr<const SoundStream> stream,
                                                                 size_t frame, uint64_t generation,
                                                                 SoundDecoders& decoders)
{
    StreamVoice voice;
    voice.Decoder = decoders.Create(stream->Format);
    if (!voice.Decoder)
        return std::nullopt;
    voice.Generation = generation;
    voice.NextBlock = frame;
    if (stream->Format.Codec == SoundCodec::Mp3)
        voice.Skip = SkippedSamples(SeekSamples(stream->Blocks[frame], 2), stream->Format.Rate);
    voice.Stream = std::move(stream);
    return voice;
}

void MovieSound::MixStreams(std::span<int32_t> mix, uint64_t position, SoundDecoders& decoders)
{
    for (auto at = streams_.begin(); at != streams_.end();) {
        auto& [clip, stream] = *at;
        // The first buffer of the current root stream anchors StreamFrame: the start position
        // becomes this buffer's position.
        if (!stream.Begun && clip == RootClip) {
            std::lock_guard lock(streamLock_);
            if (generation_ == stream.Generation) {
                streamHeard_ = true;
                streamStartPosition_ = position;
            }
        }
        stream.Begun = true;
        const uint64_t before = stream.Mixed;
        if (!MixStream(stream, mix)) {
            ++at;
            continue;
        }
        // An ended root stream may be replaced in place by its loop, which fills the rest of the
        // buffer; the rest begins after the sample frames mixed this time.
        if (clip == RootClip && EndRootStream(stream, mix.subspan((stream.Mixed - before) * MixChannels), decoders)) {
            ++at;
            continue;
        }
        at = streams_.erase(at);
    }
}

bool MovieSound::MixStream(StreamVoice& stream, std::span<int32_t> mix)
{
    // Asks for the seek still to be skipped on top of the buffer's size, so that enough remains
    // once the skip is dropped.
    FillStream(stream, mix.size() + stream.Skip);
    size_t count = std::min(mix.size(), stream.Pending.size() - stream.Used);
    SoundLevels levels = LevelsOf(TimelineChannel);
    for (size_t i = 0; i + 1 < count; i += MixChannels)
        AddPair(&mix[i], stream.Pending[stream.Used + i], stream.Pending[stream.Used + i + 1], levels);
    stream.Used += count;
    stream.Mixed += count / MixChannels;
    // Compacts once more than 65536 samples have been used, bounding how much decoded sound is
    // kept.
    if (stream.Used > (1u << 16)) {
        stream.Pending.erase(stream.Pending.begin(), stream.Pending.begin() + static_cast<std::ptrdiff_t>(stream.Used));
        stream.Used = 0;
    }
    // Ended only once the decoder has finished and every pending sample has been mixed.
    return stream.Finished && stream.Used == stream.Pending.size();
}

bool MovieSound::EndRootStream(StreamVoice& stream, std::span<int32_t> rest, SoundDecoders& decoders)
{
    std::optional<StreamVoice> loop;
    // A loop is prepared only when the first frame has a block; it keeps the ending stream's
    // generation.
    if (HasBlock(stream.Stream.get(), 0))
        loop = NewStreamVoice(stream.Stream, 0, stream.Generation, decoders);
    if (!RootStreamEnded(stream.Generation, stream.Mixed, loop.has_value()))
        return false;
    // Begun keeps MixStreams from re-anchoring the start; StartStream for frame 0 moves the anchor
    // to the end instead.
    loop->Begun = true;
    MixStream(*loop, rest);
    stream = std::move(*loop);
    return true;
}

bool MovieSound::RootStreamEnded(uint64_t generation, std::optional<uint64_t> mixed, bool loopReady)
{
    std::lock_guard lock(streamLock_);
    // News of a stopped or replaced stream changes nothing.
    if (generation_ != generation)
        return false;
    // Never heard, or a loop the mixer went on into that has ended before the
    // timeline reached it: the stream plays no more.
    if (!mixed || !streamHeard_ || loopOffer_ == generation) {
        streamPlaying_ = streamHeard_ = false;
        loopOffer_.reset();
        return false;
    }
    // The end on the device's scale: the start position plus the sample frames mixed.
    streamEnd_ = streamStartPosition_ + *mixed;
    // The loop's first block follows the end at once where the timeline
    // loops after the frame the end has reached, and where the sound is long
    // beside what the mixer writes ahead: the timeline reaches the loop well
    // before the mixer could end it.
    const uint64_t played = played_.load();
    const uint64_t ahead = *streamEnd_ > played ? *streamEnd_ - played : 0;
    const double endFrame = static_cast<double>(streamStartFrame_) + static_cast<double>(*mixed) / samplesPerFrame_;
    // As an example, with start frame 0, 22050 frames mixed and samplesPerFrame_ 2205, endFrame is
    // 10. A loop after frame 9 is offered only if the mixer is less than 11025 frames ahead of the
    // device.
    if (!loopReady || !loopsAfter_ || endFrame <= static_cast<double>(*loopsAfter_) || *mixed <= 2 * ahead)
        return false;
    loopOffer_ = generation;
    return true;
}

}
