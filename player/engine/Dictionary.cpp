/*
 * Keeps each character a movie defines, by id and by the frame it was defined in, parsed from the
 * definition tags. Define sends each tag to its reader under the frame given, Add keeps one
 * definition per id and frame, and Find picks the latest one not after a frame. Shapes and morphs
 * draw on one budget of edges; bitmaps are kept as their tag bytes and decoded on first use in
 * Image, into a cache bounded by pixels. Sprites gather their own nested tags into frames, and
 * MorphAt blends a morph shape at a ratio.
 */
#include "Dictionary.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "SoundTags.h"

namespace tvmplayer {
namespace {

// Codes of the format's tags by name, only those read here.
enum TagCode : uint16_t {
    TagEnd = 0,
    TagShowFrame = 1,
    TagDefineShape = 2,
    TagPlaceObject = 4,
    TagRemoveObject = 5,
    TagDefineBits = 6,
    TagDefineButton = 7,
    TagJpegTables = 8,
    TagDefineFont = 10,
    TagDefineText = 11,
    TagDoAction = 12,
    TagDefineBitsLossless = 20,
    TagDefineEditText = 37,
    TagDefineBitsJpeg2 = 21,
    TagDefineShape2 = 22,
    TagPlaceObject2 = 26,
    TagRemoveObject2 = 28,
    TagDefineShape3 = 32,
    TagDefineText2 = 33,
    TagDefineButton2 = 34,
    TagDefineBitsJpeg3 = 35,
    TagDefineBitsLossless2 = 36,
    TagDefineSprite = 39,
    TagFrameLabel = 43,
    TagDefineMorphShape = 46,
    TagDefineFont2 = 48,
    TagPlaceObject3 = 70,
    TagDefineVideoStream = 60,
    TagVideoFrame = 61,
    TagDefineFont3 = 75,
    TagDefineShape4 = 83,
    TagDefineMorphShape2 = 84,
    TagDefineBitsJpeg4 = 90,
};

// One byte, or 0xFF followed by a 16-bit count: byte 3 gives 3, while 0xFF then 300 gives 300.
uint32_t ReadCount(SwfReader& reader)
{
    uint32_t count = reader.U8();
    return count == 0xFF ? reader.U16() : count;
}

// The start and end halves of one fill are read interleaved, field by field.
void ReadMorphFill(SwfReader& reader, FillStyle& start, FillStyle& end)
{
    uint8_t type = reader.U8();
    if (type == 0x00) {
        start.Argb = ReadRgba(reader);
        end.Argb = ReadRgba(reader);
    } else if (type == 0x10 || type == 0x12 || type == 0x13) {
        // 0x10 is linear; 0x12 and 0x13 are both drawn as radial.
        start.Kind = end.Kind = type == 0x10 ? FillKind::Linear : FillKind::Radial;
        start.Transform = ReadMatrix(reader);
        end.Transform = ReadMatrix(reader);
        // Laid out as a shape's gradient is: movies that morph a reflected
        // or linear-light gradient set the bits above the count.
        for (uint32_t i = ReadGradientHeader(reader, start); i > 0; --i) {
            // Offsets go from 0..255 to 0..1: 51 becomes 0.2.
            double startOffset = reader.U8() / 255.0;
            start.Stops.push_back({startOffset, ReadRgba(reader)});
            double endOffset = reader.U8() / 255.0;
            end.Stops.push_back({endOffset, ReadRgba(reader)});
        }
        // Spread and linear light are read once, into the start fill, and copied so both ends
        // agree.
        end.SpreadMode = start.SpreadMode;
        end.LinearRgb = start.LinearRgb;
    } else if (type >= 0x40 && type <= 0x43) {
        start.Kind = end.Kind = FillKind::Bitmap;
        start.BitmapId = end.BitmapId = reader.U16();
        start.Transform = ReadMatrix(reader);
        end.Transform = ReadMatrix(reader);
        // 0x40 and 0x42 repeat the bitmap; 0x40 and 0x41 smooth it.
        start.Repeat = end.Repeat = type == 0x40 || type == 0x42;
        start.Smooth = end.Smooth = type <= 0x41;
    } else {
        // The throw ends the whole definition; Define catches it, so no character is added.
        throw SwfFormatError("unknown morph fill style");
    }
}

// Only version 2 carries caps, joins and hinting, read once and shared by both ends.
void ReadMorphLine(SwfReader& reader, int version, LineStyle& start, LineStyle& end)
{
    start.Width = reader.U16();
    end.Width = reader.U16();
    bool hasFill = false;
    if (version >= 2) {
        hasFill = ReadLineFlags(reader, start);
        end.StartCap = start.StartCap;
        end.EndCap = start.EndCap;
        end.JoinStyle = start.JoinStyle;
        end.MiterLimit = start.MiterLimit;
        end.PixelHinting = start.PixelHinting;
    }
    // hasFill can be true only in version 2 with the flag set; otherwise each end is a plain
    // colour.
    if (hasFill) {
        ReadMorphFill(reader, start.Fill, end.Fill);
    } else {
        start.Fill.Argb = ReadRgba(reader);
        end.Fill.Argb = ReadRgba(reader);
    }
}

// Kind, spread, bitmap and repeat come from the start fill; stops blend pairwise up to the shorter
// list, so offsets 0.2 and 0.6 at t 0.5 give 0.4.
FillStyle BlendFill(const FillStyle& from, const FillStyle& to, double t)
{
    FillStyle out = from;
    out.Argb = BlendColour(from.Argb, to.Argb, t);
    out.Transform = Matrix::Blend(from.Transform, to.Transform, t);
    for (size_t i = 0; i < out.Stops.size() && i < to.Stops.size(); ++i) {
        out.Stops[i].Offset += (to.Stops[i].Offset - from.Stops[i].Offset) * t;
        out.Stops[i].Argb = BlendColour(from.Stops[i].Argb, to.Stops[i].Argb, t);
    }
    return out;
}

Point BlendPoint(Point from, Point to, double t)
{
    return {from.X + (to.X - from.X) * t, from.Y + (to.Y - from.Y) * t};
}

}

// Tags that change which characters are placed, kept in a frame's display list rather than
// defining anything.
bool IsDisplayTag(uint16_t code)
{
    return code == TagPlaceObject || code == TagPlaceObject2 || code == TagPlaceObject3 || code == TagRemoveObject
           || code == TagRemoveObject2;
}

// The loop does not stop at the first match, so with definitions at frames 0 and 5, frame 3 finds
// frame 0's and frame 7 finds frame 5's; before the first definition, null.
const Character* Dictionary::Find(uint16_t id, size_t frame) const
{
    auto found = characters_.find(id);
    if (found == characters_.end())
        return nullptr;
    const Character* latest = nullptr;
    for (const Definition& definition : found->second)
        if (definition.Frame <= frame)
            latest = &definition.Value;
    return latest;
}

// Decoded bitmaps are cached by the address of their definition. When a new one would pass
// MaxDecodedPixels, the whole cache is dropped first; bitmaps already handed out live on through
// their shared_ptr. A bitmap that fails to decode is cached as null, counted as 0 pixels.
std::shared_ptr<const Bitmap> Dictionary::Image(uint16_t id, size_t frame) const
{
    const Character* character = Find(id, frame);
    const BitmapData* data = character ? std::get_if<BitmapData>(character) : nullptr;
    if (!data)
        return nullptr;
    auto cached = decoded_.find(data);
    if (cached == decoded_.end()) {
        SwfReader body(data->Body);
        std::optional<Bitmap> bitmap =
            ReadBitmap(data->Code, body, data->Tables ? std::span<const uint8_t>(*data->Tables) : std::span<const uint8_t>());
        size_t pixels = bitmap ? bitmap->Pixels.size() : 0;
        if (decodedPixels_ + pixels > MaxDecodedPixels) {
            decoded_.clear();
            decodedPixels_ = 0;
        }
        decodedPixels_ += pixels;
        cached = decoded_.emplace(data, bitmap ? std::make_shared<const Bitmap>(std::move(*bitmap)) : nullptr).first;
    }
    return cached->second;
}

// Only each id's latest definition is looked at, and fonts without glyphs are passed over. A font
// matching bold and italic wins at once; else the first one met with the name.
const Font* Dictionary::FontNamed(const std::string& name, bool bold, bool italic) const
{
    const Font* named = nullptr;
    for (const auto& [id, definitions] : characters_) {
        const Font* font = std::get_if<Font>(&definitions.back().Value);
        if (!font || font->Glyphs.empty() || font->Name != name)
            continue;
        if (font->Bold == bold && font->Italic == italic)
            return font;
        named = named ? named : font;
    }
    return named;
}

void Dictionary::Add(uint16_t id, Character character)
{
    std::vector<Definition>& definitions = characters_[id];
    // Only a definition in a later frame stands beside the earlier ones.
    if (!definitions.empty() && definitions.back().Frame == frame_)
        definitions.back().Value = std::move(character);
    else
        definitions.push_back({frame_, std::move(character)});
}

// frame_ is set first so that Add files whatever this tag defines under its frame.
void Dictionary::Define(uint16_t code, std::span<const uint8_t> bytes, size_t frame)
{
    frame_ = frame;
    SwfReader body(bytes);
    try {
        switch (code) {
        case TagDefineShape: return DefineShape(body, 1);
        case TagDefineShape2: return DefineShape(body, 2);
        case TagDefineShape3: return DefineShape(body, 3);
        case TagDefineShape4: return DefineShape(body, 4);
        case TagDefineSprite: return DefineSprite(body);
        case TagDefineMorphShape: return DefineMorph(body, 1);
        case TagDefineMorphShape2: return DefineMorph(body, 2);
        case TagDefineButton: return DefineButton(body, 1);
        case TagDefineButton2: return DefineButton(body, 2);
        case TagDefineFont:
        case TagDefineFont2:
        case TagDefineFont3: {
            uint16_t id = body.U16();
            int version = code == TagDefineFont ? 1 : code == TagDefineFont2 ? 2 : 3;
            // The font reader takes the bytes after the 2-byte id rather than the reader.
            Add(id, ReadFont(bytes.subspan(2), version));
            return;
        }
        case TagDefineText:
        case TagDefineText2: {
            uint16_t id = body.U16();
            Add(id, ReadText(body, code == TagDefineText ? 1 : 2));
            return;
        }
        case TagDefineVideoStream: {
            uint16_t id = body.U16();
            Add(id, ReadVideoStream(body));
            return;
        }
        case TagVideoFrame: return AddVideoFrame(bytes);
        case TagDefineEditText: {
            uint16_t id = body.U16();
            Add(id, ReadEditText(body));
            return;
        }
        case TagJpegTables:
            // Kept shared and given only to DefineBits tags read after it.
            jpegTables_ = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
            return;
        case TagDefineBits:
        case TagDefineBitsJpeg2:
        case TagDefineBitsJpeg3:
        case TagDefineBitsJpeg4:
        case TagDefineBitsLossless:
        case TagDefineBitsLossless2: {
            uint16_t id = body.U16();
            // The tag's bytes after the id are kept undecoded; Image decodes them when first asked
            // for.
            Add(id, BitmapData{code, {bytes.begin() + 2, bytes.end()}, code == TagDefineBits ? jpegTables_ : nullptr});
            return;
        }
        default:
            return;
        }
    } catch (const SwfFormatError&) {
        // A definition too short for its own header defines nothing.
    }
}

// Once edgesLeft_ is spent, later shapes are not added at all, so Find gives an earlier definition
// of the id, or null.
void Dictionary::DefineShape(SwfReader& body, int version)
{
    uint16_t id = body.U16();
    SkipRect(body);
    Shape shape;
    if (version == 4) {
        SkipRect(body);
        // Version 4 has a second rectangle and a flags byte, whose bit 4 chooses non-zero winding.
        shape.Winding = body.U8() & 4;
    }
    if (edgesLeft_ == 0)
        return;
    shape.Records = ReadShapeWithStyles(body, version);
    // min keeps the unsigned budget from wrapping: 100 edges left and a shape of 150 leave 0.
    edgesLeft_ -= std::min(edgesLeft_, shape.Records.Edges.size());
    shape.Paths = Assemble(shape.Records);
    shape.Bounds = Measure(shape.Records);
    Add(id, std::move(shape));
}

// Each ShowFrame closes a frame; contents after the last one still make a final frame.
void Dictionary::DefineSprite(SwfReader& body)
{
    uint16_t id = body.U16();
    body.U16();  // the declared frame count: the frames themselves count
    Sprite sprite;
    Frame frame;
    std::shared_ptr<SoundStream> stream;
    while (body.Remaining() > 0) {
        TagHeader tag = ReadTag(body);
        if (tag.Code == TagEnd)
            break;
        if (tag.Code == TagShowFrame) {
            // The display list is shrunk before the frame is kept, as each sprite keeps its frames
            // for as long as the dictionary.
            frame.Display.ShrinkToFit();
            sprite.Frames.push_back(std::exchange(frame, {}));
        } else if (IsDisplayTag(tag.Code)) {
            frame.Display.Add(tag.Code, tag.Body);
        } else if (tag.Code == TagVideoFrame) {
            // Video frames inside a sprite go to the dictionary's streams, not to the sprite.
            AddVideoFrame(tag.Body);
        } else if (tag.Code == TagDoAction) {
            frame.Actions.emplace_back(tag.Body.begin(), tag.Body.end());
        } else if (tag.Code == TagFrameLabel) {
            frame.Labels.push_back(SwfReader(tag.Body).String());
        } else {
            // Any other tag goes to the sound reader, with the number of frames closed so far as
            // its frame.
            ReadTimelineSoundTag(tag.Code, tag.Body, sprite.Frames.size(), stream, frame.Sounds);
        }
    }
    if (!frame.Display.empty() || !frame.Actions.empty() || !frame.Labels.empty() || !frame.Sounds.empty())
        sprite.Frames.push_back(std::move(frame));
    sprite.Stream = std::move(stream);
    Add(id, std::move(sprite));
}

void Dictionary::AddVideoFrame(std::span<const uint8_t> tag)
{
    if (tag.size() < 4)
        return;
    // The stream's id and the frame's number are the first four bytes, each little-endian.
    uint16_t id = static_cast<uint16_t>(tag[0] | tag[1] << 8);
    uint16_t number = static_cast<uint16_t>(tag[2] | tag[3] << 8);
    auto found = characters_.find(id);
    VideoStream* video = found == characters_.end() ? nullptr : std::get_if<VideoStream>(&found->second.back().Value);
    if (video) {
        std::span<const uint8_t> data = tag.subspan(4);
        // Only the latest definition of the id gets the frame; a frame with the same number
        // replaces the one before.
        video->Frames[number] = {{data.begin(), data.end()}, IsKeyFrame(video->Codec, data)};
    }
}

// Both halves are read as version 3 records, so with colours that have alpha.
void Dictionary::DefineMorph(SwfReader& body, int version)
{
    uint16_t id = body.U16();
    SkipRect(body);
    SkipRect(body);
    if (version == 2) {
        SkipRect(body);
        SkipRect(body);
        body.U8();  // stroke scaling flags
    }
    // The offset is not needed, as the end edges are read straight after the start edges.
    body.U32();  // where the end edges start: they follow the start edges
    MorphShape morph;
    for (uint32_t i = ReadCount(body); i > 0; --i) {
        ReadMorphFill(body, morph.StartFills.emplace_back(), morph.EndFills.emplace_back());
    }
    for (uint32_t i = ReadCount(body); i > 0; --i) {
        ReadMorphLine(body, version, morph.StartLines.emplace_back(), morph.EndLines.emplace_back());
    }
    // Styles are read before the budget check, but a spent budget still adds nothing.
    if (edgesLeft_ == 0)
        return;
    morph.Start = ReadShapeRecords(body, 3);
    morph.End = ReadShapeRecords(body, 3);
    edgesLeft_ -= std::min(edgesLeft_, morph.Start.Edges.size() + morph.End.Edges.size());
    Add(id, std::move(morph));
}

void Dictionary::DefineButton(SwfReader& body, int version)
{
    uint16_t id = body.U16();
    if (version == 2) {
        body.U8();   // tracked as a menu
        body.U16();  // where the actions start
    }
    Button button;
    try {
        // Parts are read until a flags byte of 0; only parts with bit 1, those shown up, are kept.
        while (uint8_t flags = body.U8()) {
            ButtonPart part;
            part.Id = body.U16();
            part.Depth = body.U16();
            part.Transform = ReadMatrix(body);
            if (version == 2)
                part.Colours = ReadColourTransform(body, true);
            if (version == 2 && (flags & 0x10))
                part.Filters = ReadFilters(body);
            if (version == 2 && (flags & 0x20))
                part.Blend = ToBlendMode(body.U8());
            if (flags & 1)
                button.Up.push_back(std::move(part));
        }
    } catch (const SwfFormatError&) {
        // The parts read so far still show.
    }
    // A stable sort keeps parts at the same depth in the order the tag gave them.
    std::stable_sort(button.Up.begin(), button.Up.end(),
                     [](const ButtonPart& a, const ButtonPart& b) { return a.Depth < b.Depth; });
    Add(id, std::move(button));
}

// Ratio 0 gives the start and 1 the end: a width going from 20 to 40 is 25 at 0.25. Edges blend
// pairwise up to the shorter list, and an edge is a curve if either end's is.
ShapeRecords MorphAt(const MorphShape& morph, double ratio)
{
    ShapeRecords shape = morph.Start;
    shape.Fills.clear();
    for (size_t i = 0; i < morph.StartFills.size(); ++i)
        shape.Fills.push_back(BlendFill(morph.StartFills[i], morph.EndFills[i], ratio));
    shape.Lines.clear();
    for (size_t i = 0; i < morph.StartLines.size(); ++i) {
        LineStyle line = morph.StartLines[i];
        line.Width += (morph.EndLines[i].Width - line.Width) * ratio;
        line.Fill = BlendFill(morph.StartLines[i].Fill, morph.EndLines[i].Fill, ratio);
        shape.Lines.push_back(line);
    }
    for (size_t i = 0; i < shape.Edges.size() && i < morph.End.Edges.size(); ++i) {
        Edge& edge = shape.Edges[i];
        const Edge& end = morph.End.Edges[i];
        edge.From = BlendPoint(edge.From, end.From, ratio);
        edge.Control = BlendPoint(edge.Control, end.Control, ratio);
        edge.To = BlendPoint(edge.To, end.To, ratio);
        edge.Curve = edge.Curve || end.Curve;
    }
    return shape;
}

}
