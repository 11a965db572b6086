/*
 * Helpers shared by the program-fed inputs: splitting their "key=value" option strings, parsing
 * numbers, turning channel layouts into masks and back, making a reader from a format name, and
 * reporting failures through FFmpeg's log or as exceptions.
 */
#include "ProgramInput.h"

#include "FFOptions.h"
#include "FFUtils.h"
#include "FrameInput.h"
#include "SysUtils.h"
#include "WaveInput.h"

#include <bit>
#include <cerrno>
#include <cstdlib>

std::vector<std::pair<std::string, std::string>> SplitInputOptions(const std::string& optionString)
{
    std::vector<std::pair<std::string, std::string>> items;
    size_t start = 0;
    // "<=" lets the item after the last ';' be read too: "R=48000;;x" gives ("r","48000") and
    // ("x",""), and the empty item between the semicolons is dropped.
    while (start <= optionString.size()) {
        size_t end = optionString.find(';', start);
        if (end == std::string::npos) end = optionString.size();
        std::string item = optionString.substr(start, end - start);
        if (!item.empty()) {
            size_t equals = item.find('=');
            std::string key = LowerCase(Trim(item.substr(0, equals)));
            std::string value = equals == std::string::npos ? "" : Trim(item.substr(equals + 1));
            items.emplace_back(key, value);
        }
        start = end + 1;
    }
    return items;
}

bool ParseDecimal(const std::string& text, int64_t& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(text.c_str(), &end, 10);
    // errno catches a value out of range, *end catches trailing characters as in "12x", and the
    // last test catches text with no digits at all; strtoll itself skips leading white space.
    if (errno || *end || end == text.c_str()) return false;
    value = parsed;
    return true;
}

uint64_t ChannelMaskOf(const AVChannelLayout& layout)
{
    if (layout.order == AV_CHANNEL_ORDER_NATIVE) return layout.u.mask;
    AVChannelLayout standard;
    ff::av_channel_layout_default(&standard, layout.nb_channels);
    // A count whose default layout is not in native order answers 0.
    return standard.order == AV_CHANNEL_ORDER_NATIVE ? standard.u.mask : 0;
}

void SetChannelLayout(AVChannelLayout& layout, int channels, uint64_t mask)
{
    // Uninit first releases whatever Layout held. Mask 0x3 with 2 channels is taken as it is; the
    // same mask with 3 channels falls back to the default layout for 3.
    ff::av_channel_layout_uninit(&layout);
    if (mask && std::popcount(mask) == channels) {
        layout.order = AV_CHANNEL_ORDER_NATIVE;
        layout.nb_channels = channels;
        layout.u.mask = mask;
        return;
    }
    ff::av_channel_layout_default(&layout, channels);
}

bool IsProgramFedFormat(const std::string& name)
{
    return name == "frameinput" || name == "waveinput";
}

TProgramInput* NewProgramInput(const std::string& name)
{
    // The reader is made with new, and the caller owns it.
    if (name == "frameinput") return new TFrameInputReader();
    if (name == "waveinput") return new TWaveInputReader();
    return nullptr;
}

void InputLog(int level, const std::string& message)
{
    ff::av_log(nullptr, level, "%s", message.c_str());
}

int InputError(int code, const std::string& message)
{
    InputLog(AV_LOG_ERROR, message);
    return code;
}

void RaiseReadFailure(const std::string& what, int code)
{
    throw FFmpegException(ErrorText(what, code));
}
