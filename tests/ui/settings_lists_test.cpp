// The settings window's lookups of a list item by value: the first item that
// matches, item 0 when none does, the special items passed over.
#include <gtest/gtest.h>

#include "ssettings.h"

namespace {

// Builds a string list from comma text. A quoted entry such as "TV (4:3)" stays one item despite
// its space, so the aspect list has three items.
std::unique_ptr<TStringList> Items(const std::string& commaText)
{
    auto items = std::make_unique<TStringList>();
    items->SetCommaText(commaText);
    return items;
}

}

TEST(SettingsLists, LookupsFindTheItemOfAValue)
{
    using S = TfrmSettings;
    // The items are in kbit/s, so 800000 bit/s matches "800" at index 2. A value of 900000 matches
    // no item and gives item 0.
    const auto bitrates = Items("auto,100,800,1150,2500");
    const auto rates = Items("Original,15,25,29.97,59.94");
    // "1280X720" has an upper-case X, and the 1280 by 720 lookup still finds it at index 2.
    const auto sizes = Items("Original,320x240,1280X720,stagesize");
    const auto aspects = Items("\"TV (4:3)\",Default,\"widetv (16:9)\"");
    const auto audio = Items("none,4.75,12.2,128");
    const auto samples = Items("none,8000,44100");
    // A channel count other than 1 is taken as "Stereo", so six channels give index 0.
    const auto channels = Items("Stereo,Mono");
    const auto mp4 = Items("X264,MPEG4,XVID");
    // Each lookup runs while the table is built. found is the index returned and wanted is the
    // index expected.
    const struct {
        const char* what;
        int found, wanted;
    } rows[] = {
        {"bitrate 800 kbit/s", S::IndexOfVideoBitrate(*bitrates, 800000), 2},
        {"bitrate of no item", S::IndexOfVideoBitrate(*bitrates, 900000), 0},
        {"bitrate 0 is not auto", S::IndexOfVideoBitrate(*bitrates, 0), 0},
        {"29.97 as a float", S::IndexOfFrameRate(*rates, 29.97f), 3},
        {"59.94", S::IndexOfFrameRate(*rates, 59.94), 4},
        {"no such rate", S::IndexOfFrameRate(*rates, 24), 0},
        {"size", S::IndexOfVideoSize(*sizes, 320, 240), 1},
        {"size in any case", S::IndexOfVideoSize(*sizes, 1280, 720), 2},
        {"aspect TV", S::IndexOfAspectRatioMode(*aspects, 2), 0},
        {"aspect wide", S::IndexOfAspectRatioMode(*aspects, 3), 2},
        {"aspect out of range is default", S::IndexOfAspectRatioMode(*aspects, 9), 1},
        {"AMR 12.2 kbit/s", S::IndexOfAudioBitrate(*audio, 12200), 2},
        {"128 kbit/s", S::IndexOfAudioBitrate(*audio, 128000), 3},
        {"sample rate", S::IndexOfSampleRate(*samples, 44100), 2},
        {"sample rate 0 is not none", S::IndexOfSampleRate(*samples, 0), 0},
        {"mono", S::IndexOfChannels(*channels, 1), 1},
        {"six channels are stereo", S::IndexOfChannels(*channels, 6), 0},
        {"codec id 1 of MPEG-4", S::IndexOfVideoCodec(*mp4, 3, 1), 1},
        {"the library's codec is no item", S::IndexOfVideoCodec(*mp4, 3, 3), 0},
        {"AAC", S::IndexOfAudioCodec(*Items("MP3,AAC"), 3, 0), 1},
    };
    // The row's text names the lookup that failed.
    for (const auto& row : rows) EXPECT_EQ(row.found, row.wanted) << row.what;

    // Item text in kbit/s becomes bits, so "12.2" gives 12200. A non-number such as "none" gives
    // 0.
    EXPECT_EQ(S::KbitItemToBits("12.2"), 12200);
    EXPECT_EQ(S::KbitItemToBits("none"), 0);
    // Mode 3 is the mode that the aspect lookup maps to index 2, the wide item. A caption with no
    // known mode gives 0.
    EXPECT_EQ(S::AspectRatioModeOf("WideTV (16:9)"), 3);
    EXPECT_EQ(S::AspectRatioModeOf("Cinema"), 0);
}
