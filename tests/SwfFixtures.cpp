/*
 * Writes whole SWF files for tests: SwfTags and SwfActions each add to a byte buffer record by
 * record, and the caller hands the result to Take. Action bytes usually go into a DoAction or
 * DoInitAction tag, and the tags go into SwfMovie::tags. MakeSwf puts the frame rectangle, rate
 * and count in front of them. It then stores the result plain, zlib-compressed or LZMA-compressed
 * behind the signature header. MakeProjector can wrap the finished movie in a fake executable.
 * Sound helpers build the format byte and PCM tone blocks that the sound tags carry.
 */
#include "SwfFixtures.h"

#include "SwfBits.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tvmtest {
namespace {

// Little-endian, low byte first, as every integer in these records is stored.
void PutUInt16(Bytes& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void PutUInt32(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes MovieBody(const SwfMovie& movie)
{
    BitWriter rect;
    // A fixed field width of 16 signed bits means each stage dimension must stay within 32767
    // twips; the default 11000 by 8000 fits.
    const int bits = 16;
    rect.Put(bits, 5);
    for (int32_t v : {0, movie.widthTwips, 0, movie.heightTwips}) rect.Put(static_cast<uint32_t>(v), bits);
    Bytes body = rect.Finish();
    // The 8.8 frame rate goes low byte first, then the frame count low byte first.
    body.insert(body.end(), {movie.rateFraction, movie.rateInteger, static_cast<uint8_t>(movie.frameCount),
                             static_cast<uint8_t>(movie.frameCount >> 8)});
    // A white background and one frame: enough to be a real movie.
    Bytes tags = movie.tags.empty() ? SwfTags().Background(0xFFFFFF).ShowFrame().End().Take() : movie.tags;
    body.insert(body.end(), tags.begin(), tags.end());
    return body;
}

Bytes LzmaRaw(const Bytes& data, Bytes& properties)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    uint32_t propertiesSize = 0;
    // The LZMA1 properties size and bytes are asked of liblzma rather than assumed, and the caller
    // stores them ahead of the data.
    lzma_properties_size(&propertiesSize, &filters[0]);
    properties.assign(propertiesSize, 0);
    lzma_properties_encode(&filters[0], properties.data());

    lzma_stream lz = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&lz, filters) != LZMA_OK) throw std::runtime_error("lzma encoder failed");
    // The headroom beyond the input size leaves room for input that does not compress.
    Bytes out(data.size() + 1024);
    lz.next_in = data.data();
    lz.avail_in = data.size();
    lz.next_out = out.data();
    lz.avail_out = out.size();
    lzma_ret result;
    // Encodes with LZMA_FINISH until the result is anything other than LZMA_OK; only
    // LZMA_STREAM_END counts as success, and the encoder is freed before throwing.
    while ((result = lzma_code(&lz, LZMA_FINISH)) == LZMA_OK) {}
    out.resize(out.size() - lz.avail_out);
    lzma_end(&lz);
    if (result != LZMA_STREAM_END) throw std::runtime_error("lzma encoding failed");
    return out;
}

}

Bytes Deflate(const Bytes& data)
{
    // compressBound gives the worst-case output size; compress then lowers size to the bytes it
    // really wrote.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    out.resize(size);
    return out;
}

SwfTags& SwfTags::Tag(uint16_t code, const Bytes& body, bool longForm)
{
    // The short header holds lengths 0 to 62 in its low six bits; 63 (0x3F) marks the long form,
    // so a 63-byte body already needs it. Example: Background, code 9 with 3 bytes, gives 9 << 6 |
    // 3 = 0x0243, written 43 02.
    if (longForm || body.size() >= 0x3F) {
        PutUInt16(bytes_, static_cast<uint16_t>(code << 6 | 0x3F));
        PutUInt32(bytes_, static_cast<uint32_t>(body.size()));
    } else {
        PutUInt16(bytes_, static_cast<uint16_t>(code << 6 | body.size()));
    }
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
}

SwfTags& SwfTags::Background(uint32_t rgb)
{
    // RGB order with no alpha; 0x336699 is written 33 66 99.
    return Tag(9, {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
}

SwfTags& SwfTags::ShowFrame()
{
    // Code 1 with no body gives the two bytes 40 00.
    return Tag(1, {});
}

SwfTags& SwfTags::Label(const std::string& name)
{
    Bytes body(name.begin(), name.end());
    // Labels and other strings in these records end with a zero byte.
    body.push_back(0);
    return Tag(43, body);
}

SwfTags& SwfTags::DoAction(const Bytes& actions)
{
    return Tag(12, actions);
}

SwfTags& SwfTags::DoInitAction(uint16_t sprite, const Bytes& actions)
{
    Bytes body;
    PutUInt16(body, sprite);
    body.insert(body.end(), actions.begin(), actions.end());
    return Tag(59, body);
}

SwfTags& SwfTags::Sprite(uint16_t id, uint16_t frameCount, const Bytes& tags)
{
    Bytes body;
    PutUInt16(body, id);
    PutUInt16(body, frameCount);
    body.insert(body.end(), tags.begin(), tags.end());
    return Tag(39, body);
}

uint8_t SoundFormatByte(int codec, int rate, bool sixteenBit, bool stereo)
{
    // Codec in the top four bits, rate in the next two, then 16-bit and stereo; codec 3, rate 3,
    // 16-bit stereo gives 0x3F.
    return static_cast<uint8_t>(codec << 4 | rate << 2 | (sixteenBit ? 2 : 0) | (stereo ? 1 : 0));
}

Bytes ToneStreamBlock(int frame, int fps, int amplitude)
{
    // Samples per frame are 44100 / fps rounded down: 24 fps gives 1837 samples, 7348 bytes. The
    // time index counts the same rounded-down samples per frame, so the wave carries on from block
    // to block.
    const int samples = 44100 / fps;
    Bytes block(static_cast<size_t>(samples) * 4);
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(frame * samples + i) / 44100;
        const auto v = static_cast<int16_t>(amplitude * std::sin(2 * 3.14159265358979 * 440 * t));
        // Each 16-bit sample is copied in host byte order into both the left and the right
        // channel.
        std::memcpy(&block[static_cast<size_t>(i) * 4], &v, 2);
        std::memcpy(&block[static_cast<size_t>(i) * 4 + 2], &v, 2);
    }
    return block;
}

SwfTags& SwfTags::DefineSound(uint16_t id, uint8_t format, uint32_t sampleCount, const Bytes& data)
{
    Bytes body;
    PutUInt16(body, id);
    body.push_back(format);
    PutUInt32(body, sampleCount);
    body.insert(body.end(), data.begin(), data.end());
    return Tag(14, body);
}

SwfTags& SwfTags::StartSound(uint16_t id, const SwfSoundInfo& info)
{
    Bytes body;
    PutUInt16(body, id);
    // Each optional field's flag is set exactly when it is written below, in the order in point,
    // out point, loops, envelope; a zero value counts as not given.
    body.push_back(static_cast<uint8_t>((info.stop ? 0x20 : 0) | (info.noMultiple ? 0x10 : 0) |
                                        (info.envelope.empty() ? 0 : 0x08) | (info.loops ? 0x04 : 0) |
                                        (info.outPoint ? 0x02 : 0) | (info.inPoint ? 0x01 : 0)));
    if (info.inPoint) PutUInt32(body, info.inPoint);
    if (info.outPoint) PutUInt32(body, info.outPoint);
    if (info.loops) PutUInt16(body, info.loops);
    if (!info.envelope.empty()) {
        // Count byte, then 8 bytes per point: a 32-bit position and left and right 16-bit levels.
        body.push_back(static_cast<uint8_t>(info.envelope.size()));
        for (const SwfSoundInfo::Point& point : info.envelope) {
            PutUInt32(body, point.position);
            PutUInt16(body, point.left);
            PutUInt16(body, point.right);
        }
    }
    return Tag(15, body);
}

SwfTags& SwfTags::SoundStreamHead(uint8_t format, uint16_t samplesPerBlock)
{
    // The first byte keeps the low nibble (rate, size, stereo) as the playback format; the second
    // carries the full byte including the codec. For example 0x3F gives 0F 3F.
    Bytes body = {static_cast<uint8_t>(format & 0x0F), format};
    PutUInt16(body, samplesPerBlock);
    return Tag(18, body);
}

SwfTags& SwfTags::SoundStreamBlock(const Bytes& data)
{
    return Tag(19, data);
}

SwfTags& SwfTags::End()
{
    return Tag(0, {});
}

SwfValue SwfValue::Of(Kind kind, double number)
{
    // Built through the double constructor so that number is kept, then relabelled;
    // Of(SwfValue::Register, 2) pushes register 2.
    SwfValue value(number);
    value.kind = kind;
    return value;
}

SwfActions& SwfActions::Op(uint8_t code)
{
    // Codes from 0x80 on always have a length, if only of 0.
    if (code >= 0x80)
        return Op(code, {});
    // Codes below 0x80 are a single byte with no length.
    bytes_.push_back(code);
    return *this;
}

SwfActions& SwfActions::Op(uint8_t code, const Bytes& body)
{
    bytes_.push_back(code);
    // The 16-bit length counts only the body, so Op(0x96, {}) writes 96 00 00.
    PutUInt16(bytes_, static_cast<uint16_t>(body.size()));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
}

namespace {

void PutString(Bytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

}

SwfActions& SwfActions::Push(std::initializer_list<SwfValue> values)
{
    Bytes body;
    for (const SwfValue& value : values) {
        // Each value is its kind byte and then its payload; Null and Undefined fall to the default
        // case and carry no payload.
        body.push_back(value.kind);
        switch (value.kind) {
        case SwfValue::String:
            PutString(body, value.text);
            break;
        case SwfValue::Float: {
            float number = static_cast<float>(value.number);
            uint32_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            PutUInt32(body, bits);
            break;
        }
        case SwfValue::Register:
        case SwfValue::Boolean:
        case SwfValue::Constant8:
            body.push_back(static_cast<uint8_t>(value.number));
            break;
        case SwfValue::Double: {
            uint64_t bits;
            // Example: 1.0 has bits 0x3FF0000000000000, written 00 00 F0 3F 00 00 00 00.
            std::memcpy(&bits, &value.number, sizeof bits);
            // The high word first, each word little-endian.
            PutUInt32(body, static_cast<uint32_t>(bits >> 32));
            PutUInt32(body, static_cast<uint32_t>(bits));
            break;
        }
        case SwfValue::Integer:
            // Truncated toward zero into a signed 32-bit value and written in two's complement.
            PutUInt32(body, static_cast<uint32_t>(static_cast<int32_t>(value.number)));
            break;
        case SwfValue::Constant16:
            PutUInt16(body, static_cast<uint16_t>(value.number));
            break;
        default:
            break;
        }
    }
    return Op(0x96, body);
}

SwfActions& SwfActions::Constants(std::initializer_list<std::string> pool)
{
    Bytes body;
    // A 16-bit count, then each string zero-terminated.
    PutUInt16(body, static_cast<uint16_t>(pool.size()));
    for (const std::string& text : pool) PutString(body, text);
    return Op(0x88, body);
}

SwfActions& SwfActions::GetUrl(const std::string& url, const std::string& target)
{
    Bytes body;
    PutString(body, url);
    PutString(body, target);
    return Op(0x83, body);
}

SwfActions& SwfActions::GotoFrame(uint16_t frame)
{
    Bytes body;
    PutUInt16(body, frame);
    return Op(0x81, body);
}

SwfActions& SwfActions::GotoLabel(const std::string& label)
{
    Bytes body;
    PutString(body, label);
    return Op(0x8C, body);
}

SwfActions& SwfActions::SetTarget(const std::string& target)
{
    Bytes body;
    PutString(body, target);
    return Op(0x8B, body);
}

SwfActions& SwfActions::WaitForFrame(uint16_t frame, uint8_t skip)
{
    Bytes body;
    PutUInt16(body, frame);
    body.push_back(skip);
    return Op(0x8A, body);
}

SwfActions& SwfActions::StoreRegister(uint8_t index)
{
    return Op(0x87, Bytes{index});
}

SwfActions& SwfActions::Jump(int16_t offset)
{
    Bytes body;
    // The signed offset goes as two's complement, so -5 is written FB FF.
    PutUInt16(body, static_cast<uint16_t>(offset));
    return Op(0x99, body);
}

SwfActions& SwfActions::If(int16_t offset)
{
    Bytes body;
    PutUInt16(body, static_cast<uint16_t>(offset));
    return Op(0x9D, body);
}

SwfActions& SwfActions::DefineFunction(const std::string& name, const std::vector<std::string>& parameters,
                                       const Bytes& body)
{
    Bytes header;
    PutString(header, name);
    PutUInt16(header, static_cast<uint16_t>(parameters.size()));
    for (const std::string& parameter : parameters) PutString(header, parameter);
    // The body size goes in the header, while the body itself is appended after the record. The
    // record's length therefore covers only the header, and the body's actions follow in the
    // stream.
    PutUInt16(header, static_cast<uint16_t>(body.size()));
    Op(0x9B, header);
    return Append(body);
}

SwfActions& SwfActions::DefineFunction2(const std::string& name, uint8_t registers, uint16_t flags,
                                        const std::vector<std::pair<uint8_t, std::string>>& parameters,
                                        const Bytes& body)
{
    Bytes header;
    PutString(header, name);
    PutUInt16(header, static_cast<uint16_t>(parameters.size()));
    header.push_back(registers);
    // The flags as the file orders them: preload parent in the first byte's top bit.
    header.push_back(static_cast<uint8_t>(flags));
    header.push_back(static_cast<uint8_t>(flags >> 8));
    for (const auto& [reg, parameter] : parameters) {
        header.push_back(reg);
        PutString(header, parameter);
    }
    PutUInt16(header, static_cast<uint16_t>(body.size()));
    Op(0x8E, header);
    return Append(body);
}

SwfActions& SwfActions::Try(const std::string& name, const Bytes& body, const Bytes& handler, const Bytes& last)
{
    Bytes header;
    // Bit 1 marks a catch block and bit 2 a finally block; bit 4, which would catch into a
    // register, is never set, so the name is always written.
    header.push_back(static_cast<uint8_t>((handler.empty() ? 0 : 1) | (last.empty() ? 0 : 2)));
    PutUInt16(header, static_cast<uint16_t>(body.size()));
    PutUInt16(header, static_cast<uint16_t>(handler.size()));
    PutUInt16(header, static_cast<uint16_t>(last.size()));
    PutString(header, name);
    Op(0x8F, header);
    Append(body);
    Append(handler);
    // The try, catch and finally blocks follow the record in that order, sized by the three
    // lengths in its header.
    return Append(last);
}

SwfActions& SwfActions::With(const Bytes& body)
{
    Bytes header;
    PutUInt16(header, static_cast<uint16_t>(body.size()));
    Op(0x94, header);
    return Append(body);
}

SwfActions& SwfActions::Append(const Bytes& actions)
{
    bytes_.insert(bytes_.end(), actions.begin(), actions.end());
    return *this;
}

Bytes MakeSwf(const SwfMovie& movie, const char* signature)
{
    Bytes body = MovieBody(movie);
    Bytes swf(signature, signature + 3);
    swf.push_back(movie.version);
    // The length counts the 8-byte header and the uncompressed body in all three forms.
    PutUInt32(swf, static_cast<uint32_t>(8 + body.size()));
    if (signature[0] == 'C') {
        Bytes packed = Deflate(body);
        swf.insert(swf.end(), packed.begin(), packed.end());
    } else if (signature[0] == 'Z') {
        Bytes properties;
        Bytes packed = LzmaRaw(body, properties);
        // The ZWS form adds the compressed size, then the LZMA properties, then the data.
        PutUInt32(swf, static_cast<uint32_t>(packed.size()));
        swf.insert(swf.end(), properties.begin(), properties.end());
        swf.insert(swf.end(), packed.begin(), packed.end());
    } else {
        swf.insert(swf.end(), body.begin(), body.end());
    }
    return swf;
}

Bytes MakeProjector(const Bytes& movie)
{
    const size_t code = 4096;
    // 4096 filler bytes start with MZ, the movie follows at offset 4096, and then a fixed marker
    // and the movie's size are written. A 100-byte movie gives 4204 bytes, with the size in the
    // last four of them.
    Bytes exe(code + movie.size(), 0x90);
    exe[0] = 'M';
    exe[1] = 'Z';
    std::copy(movie.begin(), movie.end(), exe.begin() + code);
    PutUInt32(exe, 0xFA123456);
    PutUInt32(exe, static_cast<uint32_t>(movie.size()));
    return exe;
}

}
