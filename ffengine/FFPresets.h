#pragma once
// The settings an engine takes as a whole: the target presets of video CDs,
// DVDs and DV ("target"), and preset files of "key=value" lines ("fpre",
// "vpre", "apre", "spre").
#include <string>

class TCustomFFmpeg;

// Type: "vcd", "svcd", "dvd", "dv" or "dv50", optionally after "pal-",
// "ntsc-" or "film-"; without one the norm follows the frame rate or the
// inputs, else FallbackNorm ("film", "ntsc", anything else PAL). Raises
// FFmpegException "Unknown target type".
void ApplyTarget(TCustomFFmpeg& engine, const std::string& type, const std::string& fallbackNorm);
// Raises "Preset file \"<file>\" not found", "<file>: Invalid syntax:
// \"<line>\"" and, for an option the engine refuses, the refusal with the
// file and line.
void ApplyPresetFile(TCustomFFmpeg& engine, const std::string& fileName);
