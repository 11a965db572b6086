/*
 * Turns a target name or a preset file into engine options, each set by name through the engine's
 * SetOption or TrySetGenericOption. ApplyTarget takes the norm from an optional prefix on the
 * target type. Without one, it works the norm out from the configured frame rate or the input
 * video streams. It then sets rate, size, codecs, bit rates and muxing values for DV, VCD, SVCD or
 * DVD. ApplyPresetFile reads key=value lines and hands each one to the engine. Both read the
 * engine's current options and inputs, and may overwrite options set before the call.
 */
#include "FFPresets.h"

#include "FFmpeg.h"
#include "FFLog.h"
#include "SysUtils.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

enum TNorm { nmPAL, nmNTSC, nmFilm };

// The norm of a frame rate: 29.97 and 23.976 frames per second are NTSC, 25 PAL.
bool NormOfRate(AVRational rate, TNorm& norm)
{
    // A zero or negative part is no usable rate, so the norm is left as it was.
    if (rate.num <= 0 || rate.den <= 0) return false;
    // Rounding to thousandths lets exact fractions match: 30000/1001 gives 29970.03, rounded to
    // 29970 (NTSC); 24000/1001 gives 23976 (NTSC); 25/1 gives 25000 (PAL). Film is never found
    // here.
    long thousandths = std::lround(1000.0 * rate.num / rate.den);
    if (thousandths == 29970 || thousandths == 23976) {
        norm = nmNTSC;
        return true;
    }
    if (thousandths == 25000) {
        norm = nmPAL;
        return true;
    }
    return false;
}

TNorm AutoNorm(TCustomFFmpeg& engine, const std::string& fallback)
{
    TNorm norm = nmPAL;
    // The engine's own rate option is tried first. After that the input video streams are tried in
    // order, until one of them matches.
    bool found = NormOfRate(engine.Options().FrameRate, norm);
    for (const TProgramStreamInfo& video : engine.InputStreams(AVMEDIA_TYPE_VIDEO))
        if (!found) found = NormOfRate(video.FrameRate, norm);
    // The fallback is used only when nothing matched, and then the verbose log line below is not
    // written.
    if (!found) return fallback == "film" ? nmFilm : fallback == "ntsc" ? nmNTSC : nmPAL;
    if (engine.Verbose > 0)
        FFLogger().Log(&engine, llVerbose, Format("Assuming %s for target.", norm == nmPAL ? "PAL" : "NTSC"));
    return norm;
}

// The sound the output gets unless told otherwise is mono: one channel
// asked for, or none asked for and the first input's sound is mono.
bool Mono(TCustomFFmpeg& engine)
{
    int channels = engine.Options().AudioChannels;
    if (channels > 0) return channels == 1;
    std::vector<TProgramStreamInfo> sound = engine.InputStreams(AVMEDIA_TYPE_AUDIO);
    // With no input sound this is false.
    return !sound.empty() && sound.front().Channels == 1;
}

void DefaultAspect(TCustomFFmpeg& engine, const char* aspect)
{
    // An aspect already set to a positive value is kept.
    if (engine.Options().AspectRatio > 0) return;
    engine.SetOption("aspect", aspect);
    FFLogger().Log(&engine, llInfo, Format("Assuming %s for aspect ratio", aspect));
}

}

void ApplyTarget(TCustomFFmpeg& engine, const std::string& value, const std::string& fallbackNorm)
{
    std::string type = value;
    TNorm norm = nmPAL;
    bool chosen = true;
    if (type.starts_with("pal-"))
        norm = nmPAL;
    else if (type.starts_with("ntsc-"))
        norm = nmNTSC;
    else if (type.starts_with("film-"))
        norm = nmFilm;
    else
        chosen = false;
    // For example, "ntsc-svcd" leaves "svcd".
    if (chosen) type = type.substr(type.find('-') + 1);
    bool dv = type == "dv" || type == "dv50";
    if (type != "vcd" && type != "svcd" && type != "dvd" && !dv) throw FFmpegException("Unknown target type");
    // AutoNorm runs only when no prefix was given, and it gives film only through the fallback.
    if (!chosen) norm = AutoNorm(engine, fallbackNorm);

    const bool pal = norm == nmPAL;
    auto set = [&](const char* name, const std::string& v) { engine.SetOption(name, v); };
    TEngineOptions& o = engine.Options();
    set("r", pal ? "25" : norm == nmNTSC ? "30000/1001" : "24000/1001");
    if (dv) {
        set("f", "dv");
        set("s", pal ? "720x576" : "720x480");
        set("pix_fmt", type == "dv50" ? "yuv422p" : norm == nmNTSC ? "yuv411p" : "yuv420p");
        set("ar", "48000");
        set("ac", "2");
        // DV stops here, so it gets no group size, codecs or bit rates from this function.
        return;
    }
    set("g", pal ? "15" : "18");
    if (type == "vcd") {
        set("vcodec", "mpeg1video");
        set("acodec", "mp2");
        set("f", "vcd");
        set("s", pal ? "352x288" : "352x240");
        for (const char* rate : {"b", "maxrate", "minrate"}) set(rate, "1150000");
        set("bufsize", "327680");
        set("ab", "224000");
        set("ar", "44100");
        set("ac", "2");
        set("packetsize", "2324");
        set("muxrate", "1411200");
        // This is set on the options directly, not through SetOption.
        o.MuxPreload = 0.44;
        DefaultAspect(engine, "4:3");
        return;
    }
    const bool dvd = type == "dvd";
    set("vcodec", "mpeg2video");
    set("acodec", dvd ? "ac3" : "mp2");
    set("f", type);
    set("s", dvd ? (pal ? "720x576" : "720x480") : (pal ? "480x576" : "480x480"));
    set("pix_fmt", "yuv420p");
    set("b", dvd ? "6000000" : "2040000");
    set("maxrate", dvd ? "9000000" : "2516000");
    set("minrate", "0");
    set("bufsize", "1835008");
    set("ab", dvd ? "448000" : "224000");
    set("ar", dvd ? "48000" : "44100");
    // Only mono sound is made two channels; any other channel count is left as it was.
    if (Mono(engine)) set("ac", "2");
    set("packetsize", dvd ? "2048" : "2324");
    if (dvd)
        set("muxrate", "10080000");
    else
        set("flags", "+scan_offset");
    DefaultAspect(engine, dvd ? "16:9" : "4:3");
}

void ApplyPresetFile(TCustomFFmpeg& engine, const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    if (!file) throw FFmpegException(Format("Preset file \"%s\" not found", fileName));
    std::stringstream whole;
    whole << file.rdbuf();
    std::string text = whole.str();
    // Turning CR into LF splits both CRLF and CR-only files into lines. The empty lines that CRLF
    // leaves are skipped below.
    for (char& c : text)
        if (c == '\r') c = '\n';
    std::istringstream lines(Trim(text));
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        size_t equals = line.find('=');
        // A line without '=' gets an empty key and is rejected as invalid syntax.
        std::string key = equals == std::string::npos ? "" : Trim(line.substr(0, equals));
        std::string value = equals == std::string::npos ? "" : Trim(line.substr(equals + 1));
        if (key.empty() || value.empty()) throw FFmpegException(Format("%s: Invalid syntax: \"%s\"", fileName, line));
        std::string lower = LowerCase(key);
        // Codec keys go to SetOption in lower case. Any other key keeps its case, and a refused
        // option raises only when StrictOptions is set; otherwise it is ignored.
        if (lower == "acodec" || lower == "vcodec" || lower == "scodec" || lower == "dcodec") {
            engine.SetOption(lower, value);
        } else if (!engine.TrySetGenericOption(key, value) && engine.StrictOptions) {
            throw FFmpegException(Format("%s\r\n%s: Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"",
                                         LastOptionError(), fileName, line, key, value));
        }
    }
}
