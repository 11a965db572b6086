#pragma once
// The keys of a skin file's entries that the themed controls ask for.
#include <array>
#include <string_view>

// Colour keys first (32), then bitmap keys (34), integer keys (9) and
// Boolean keys (9).
constexpr int SkinColorKeyBase = 0;
constexpr int SkinBitmapKeyBase = 32;
constexpr int SkinIntegerKeyBase = 66;
constexpr int SkinBooleanKeyBase = 75;
constexpr int SkinKeyCount = 84;

extern const std::array<std::string_view, SkinKeyCount> SkinKeyNames;
