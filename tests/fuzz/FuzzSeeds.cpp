// Writes the seeds our own writers make into FOLDER/<target>/: movies and
// projectors of each compression for the header reader and the engine, a
// movie that draws and formats text for the engine, one of the newest
// shapes and placements (line styles of every kind, gradients in linear
// light, a morph of a reflected one, opaque backgrounds, a placed text
// field), and
// images our GIF encoder packs, each behind the three bytes that pick its
// size and depth, for the LZW decoder, the streamed data of a DIB image,
// raw and in its zlib envelope, RSB files of both pixel layouts, skin
// archives for their reader, the sections of column headers and trees of
// items.
//
//   fuzz-seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DIBData.h"
#include "GifLzw.h"
#include "SkinArchiveWriter.h"
#include "SwfDrawing.h"
#include "SwfFilters.h"
#include "GtHeaderData.h"
#include "TreeDataNodes.h"
#include "SwfFixtures.h"
#include "SwfText.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ScriptedTags()
{
    using tvmtest::SwfActions;
    auto script = SwfActions().Push({"n", 3}).Op(0x1D).Push({"n"}).Op(0x1C).Push({2}).Op(0x0C).Op(0x26).End().Take();
    return tvmtest::SwfTags().Background(0x336699).Label("start").DoAction(script).ShowFrame().ShowFrame().End().Take();
}

// A clip filled with a bitmap and stroked with a gradient, and a text field
// whose HTML, ranges and selection scripts format.
std::vector<uint8_t> DrawnTextTags()
{
    using tvmtest::SwfActions;
    using tvmtest::SwfValue;
    enum : uint8_t { Pop = 0x17, GetVariable = 0x1C, SetVariable = 0x1D, Trace = 0x26, NewObject = 0x40 };
    enum : uint8_t { InitArray = 0x42, InitObject = 0x43, GetMember = 0x4E, SetMember = 0x4F, CallMethod = 0x52 };
    enum : uint8_t { NewMethod = 0x53 };
    SwfActions a;
    // target.method(arguments...) where the arguments are pushed already, the last first.
    auto call = [&](int count, const char* target, const char* method) {
        a.Push({count, target}).Op(GetVariable).Push({method}).Op(CallMethod).Op(Pop);
    };
    auto flash = [&](const char* package, const char* name) {
        a.Push({"flash"}).Op(GetVariable).Push({package}).Op(GetMember).Push({name}).Op(NewMethod);
    };
    a.Push({1, "d"});
    call(2, "_root", "createEmptyMovieClip");
    a.Push({"b", double(0xFF336699), false, 8, 8, 4});
    flash("display", "BitmapData");
    a.Op(SetVariable);
    a.Push({true, false, 0, 0, 2, 0, 0, 2, 6});
    flash("geom", "Matrix");
    a.Push({"b"}).Op(GetVariable);
    call(4, "d", "beginBitmapFill");
    for (auto [x, y] : {std::pair{40, 0}, {40, 40}, {0, 40}}) {
        a.Push({y, x});
        call(2, "d", "lineTo");
    }
    call(0, "d", "endFill");
    a.Push({0, 4});
    call(2, "d", "lineStyle");
    a.Push({0.5, "linearRGB", "reflect", "matrixType", "box", "x", 0, "y", 0, "w", 40, "h", 40, "r", 0, 6}).Op(InitObject);
    a.Push({255, 0, 2}).Op(InitArray).Push({50, 100, 2}).Op(InitArray).Push({0x00FF00, 0xFF0000, 2}).Op(InitArray);
    a.Push({"radial"});
    call(8, "d", "lineGradientStyle");
    a.Push({40, 0});
    call(2, "d", "lineTo");
    a.Push({40, 100, 50, 0, 2, "t"});
    call(6, "_root", "createTextField");
    a.Push({"t"}).Op(GetVariable).Push({"html", true}).Op(SetMember);
    a.Push({"t"}).Op(GetVariable).Push({"htmlText", "<p align='center'><b>ab</b><font color='#FF0000'>cd</font></p><p>e</p>"});
    a.Op(SetMember);
    a.Push({"f", 0x00FF00, 18, SwfValue::Of(SwfValue::Null), 3, "TextFormat"}).Op(NewObject).Op(SetVariable);
    a.Push({"f"}).Op(GetVariable).Push({3, 1});
    call(3, "t", "setTextFormat");
    a.Push({"f"}).Op(GetVariable);
    call(1, "t", "setNewTextFormat");
    a.Push({"xy"});
    call(1, "t", "replaceSel");
    a.Push({"t"}).Op(GetVariable).Push({"htmlText"}).Op(GetMember).Op(Trace);
    a.Push({4, 0, 2, "t"}).Op(GetVariable).Push({"getTextFormat"}).Op(CallMethod).Push({"color"}).Op(GetMember).Op(Trace);
    return tvmtest::SwfTags().DoAction(a.End().Take()).ShowFrame().End().Take();
}

std::vector<uint8_t> NewestShapeTags()
{
    using namespace tvmtest;
    SwfGradient gradient{.type = 0x13, .matrix = {.a = 0.05, .d = 0.05},
                         .stops = {{0, 0xFFFF0000}, {0, 0xFF0000FF}, {200, 0x80FFFFFF}, {100, 0xFF00FF00}},
                         .spread = 1, .focal = 0.5, .interpolation = 1};
    std::vector<SwfLineStyle> lines = {{.width = 0, .join = 2, .pixelHinting = true},
                                       {.width = 60, .startCap = 2, .endCap = 1, .fill = GradientFill(gradient)},
                                       {.width = 20, .join = 1, .noHScale = true, .noClose = true}};
    SwfGradient morphed = gradient;
    morphed.type = 0x10;
    SwfLineStyle morphLine{.width = 60, .join = 2, .fill = MorphGradientFill(morphed)};
    SwfTags tags;
    tags.Tag(TagDefineShape4, RectangleShape4(1, {0, 0, 400, 300}, GradientFill(gradient), lines, 2))
        .Tag(TagDefineMorphShape2,
             MorphRectangle2(3, {0, 0, 400, 300}, {100, 0, 300, 200}, MorphGradientFill(morphed), {{morphLine, 20, 0}}, 1))
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 3, .id = 3, .ratio = 30000}))
        .Tag(TagDefineEditText, EditTextTag({.id = 2, .x1 = 400, .y1 = 200, .border = true, .text = "t"}))
        .Tag(TagPlaceObject3, PlaceObject3({.depth = 1, .id = 1}, {DropShadowFilter({.blurX = 3.5, .distance = 2.5})}, 11,
                                           0xFF00FF00, true))
        .Tag(TagPlaceObject2, PlaceObject2({.depth = 2, .id = 2, .name = "f"}));
    return tags.ShowFrame().End().Take();
}

void WriteMovies(const fs::path& folder)
{
    tvmtest::SwfMovie plain;
    tvmtest::SwfMovie scripted;
    scripted.version = 7;
    scripted.frameCount = 2;
    scripted.tags = ScriptedTags();
    tvmtest::SwfMovie drawn;
    drawn.version = 8;
    drawn.frameCount = 1;
    drawn.tags = DrawnTextTags();
    Write(folder / "engine" / "own-drawn-text", tvmtest::MakeSwf(drawn));
    tvmtest::SwfMovie newest;
    newest.frameCount = 1;
    newest.tags = NewestShapeTags();
    Write(folder / "engine" / "own-newest-shapes", tvmtest::MakeSwf(newest));
    for (const char* signature : {"FWS", "CWS", "ZWS"}) {
        const std::string kind(signature, 1);
        const auto movie = tvmtest::MakeSwf(plain, signature);
        Write(folder / "swf-header" / ("own-" + kind), movie);
        Write(folder / "engine" / ("own-scripted-" + kind), tvmtest::MakeSwf(scripted, signature));
        if (kind != "Z") Write(folder / "swf-header" / ("own-projector-" + kind), tvmtest::MakeProjector(movie));
    }
}

void WriteImages(const fs::path& folder)
{
    struct Image {
        uint8_t width, height, picks;  // as the fuzz target reads its first bytes
    };
    for (const Image image : {Image{15, 9, 0x70}, Image{40, 30, 0x71}, Image{63, 63, 0x76}, Image{200, 3, 0x7A}}) {
        TGifBitmapInfo info;
        info.Width = image.width + 1;
        info.Height = image.height + 1;
        info.BitsPerPixel = (image.picks & 3) == 0 ? 1 : (image.picks & 3) == 1 ? 4 : 8;
        std::vector<uint8_t> pixels(static_cast<size_t>(GifImageSize(info)));
        // Runs, steps and noise, so the table fills and is cleared.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i / 7 * 13 ^ (i * i >> 3));
        std::vector<uint8_t> seed{image.width, image.height, image.picks};
        EncodeGIFImage(seed, info, image.picks & 4, {}, pixels.data());
        char name[32];
        std::snprintf(name, sizeof name, "own-%dx%d-%d", info.Width, info.Height, info.BitsPerPixel);
        Write(folder / "gif-lzw" / name, seed);
    }
}

void WriteDibData(const fs::path& folder)
{
    // A 12 x 6 picture of stripes, half of them half-transparent: enough
    // alike for zlib to pack.
    constexpr int width = 12, height = 6;
    std::vector<uint32_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.push_back(0x80000000u * (i % 2) + 0x00102030u * (i % 3));
    std::vector<uint8_t> data{width, 0, height, 0};
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
    data.insert(data.end(), bytes, bytes + pixels.size() * 4);
    Write(folder / "dib" / "own-data-raw", data);
    const std::vector<uint8_t> packed = DeflateDIBBytes(data.data(), data.size());
    const auto header = DIBEnvelopeHeader(kDIBZlibID, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> envelope(header.begin(), header.end());
    envelope.insert(envelope.end(), packed.begin(), packed.end());
    Write(folder / "dib" / "own-data-zlib", envelope);
    for (bool masked : {false, true}) {
        const TRSBHeader rsb = RSBHeaderFor(width, height, masked);
        const auto head = RSBHeaderBytes(rsb);
        std::vector<uint8_t> file(head.begin(), head.end());
        std::vector<uint8_t> row(rsb.RowBytes());
        for (int y = 0; y < height; ++y) {
            EncodeRSBRow(rsb, pixels.data() + y * width, row.data());
            file.insert(file.end(), row.begin(), row.end());
        }
        Write(folder / "dib" / (masked ? "own-rsb-4444" : "own-rsb-565"), file);
    }
}

// Skin archives of our writer: plain, locked with the fuzz target's
// password, with the check byte of flags bit 3, and two members.
void WriteSkins(const fs::path& folder)
{
    tvmtest::ZipMember member;
    member.Data = tvmtest::SkinDataWriter()
                      .Integer("SKIN2_FORMCOLOR", 0x336699)
                      .Bitmap("SKIN2_BUTTON", tvmtest::SolidBmp(6, 3, 0x102030))
                      .Boolean("SKIN2_BUTTONTRANS", true)
                      .String("SKIN2_NAME", "Harbour")
                      .Take();
    Write(folder / "skin-archive" / "own-plain", tvmtest::WriteSkinArchive({member}));
    tvmtest::ZipMember readme = member;
    readme.Name = "readme.txt";
    Write(folder / "skin-archive" / "own-two-members", tvmtest::WriteSkinArchive({readme, member}));
    member.Password = "harbour";
    Write(folder / "skin-archive" / "own-locked", tvmtest::WriteSkinArchive({member}));
    member.DescriptorFlag = true;
    Write(folder / "skin-archive" / "own-locked-bit3", tvmtest::WriteSkinArchive({member}));
}

// No section; one plain column; a group with two columns under it, one
// hidden, sorted, owner-drawn and with a menu and a hint.
void WriteHeaders(const fs::path& folder)
{
    TGtSectionData column;
    column.Text = "Name";
    column.FieldName = "name";
    std::vector<TGtSectionData> group(3);
    group[0].Text = "Group";
    group[0].Expandable = true;
    group[0].Expanded = true;
    for (int i = 1; i < 3; ++i) {
        group[i].Number = i;
        group[i].ParentNumber = 0;
        group[i].Text = "Column " + std::to_string(i);
        group[i].UniqueTag = 100 + i;
    }
    group[1].Visible = false;
    group[2].SortMode = hsmAscend;
    group[2].Style = ElhsOwnerDraw;
    group[2].PopupMenuName = "mnuColumn";
    group[2].Hint = "a column";
    const std::pair<const char*, std::vector<TGtSectionData>> headers[] = {
        {"own-empty", {}}, {"own-one", {column}}, {"own-group", group}};
    for (const auto& [name, sections] : headers) {
        TGtMemorySink sink;
        WriteHeaderSections(sink, sections);
        Write(folder / "header-data" / name, sink.Bytes);
    }
}

// Trees of items: one item; a group with a styled child, a hidden one and
// column texts.
void WriteTrees(const fs::path& folder)
{
    tvmtest::TItemNode one;
    one.Children.push_back(std::make_unique<tvmtest::TItemNode>());
    one.Children[0]->Data.Text = "Presets";
    tvmtest::TItemNode group;
    auto& parent = *group.Children.emplace_back(std::make_unique<tvmtest::TItemNode>());
    parent.Data.Text = "Video";
    parent.Data.State = kGtStateExpanded | kGtStateBold;
    parent.Data.ColumnText = {"MPEG-4", "640x480"};
    auto& styled = *parent.Children.emplace_back(std::make_unique<tvmtest::TItemNode>());
    styled.Data.Text = "Styled";
    styled.Data.Hint = "a hint";
    styled.Data.UseStyles = true;
    styled.Data.Styles.resize(2);
    styled.Data.Styles[1].FontName = "Arial";
    auto& hidden = *parent.Children.emplace_back(std::make_unique<tvmtest::TItemNode>());
    hidden.Data.Text = "Hidden";
    hidden.Data.Hidden = true;
    hidden.Data.CheckBoxType = 2;
    const std::pair<const char*, const tvmtest::TItemNode*> trees[] = {{"own-one", &one}, {"own-group", &group}};
    for (const auto& [name, tree] : trees) {
        TGtMemorySink sink;
        tree->Write(sink);
        Write(folder / "tree-data" / name, sink.Bytes);
    }
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-seeds FOLDER\n");
        return 2;
    }
    WriteMovies(argv[1]);
    WriteImages(argv[1]);
    WriteDibData(argv[1]);
    WriteSkins(argv[1]);
    WriteHeaders(argv[1]);
    WriteTrees(argv[1]);
    return 0;
}
