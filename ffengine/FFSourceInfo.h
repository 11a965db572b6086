#pragma once
// The facts of an FLV or F4V video, read through the engine's decoder, as a
// task keeps them for its source.
#include <string>

#include "kvnTavelomaticType.h"

// False when the FFmpeg libraries cannot be loaded, the file cannot be
// opened or it holds no video stream.
bool ReadVideoFileInfo(const std::string& fileName, TkvnFlashFileInfo& info);
