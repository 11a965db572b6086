#pragma once
// RSB bitmaps: 16-bit pixels, 5-6-5 or 4-4-4-4 with alpha. The format
// registry holds one from the start.
#include "cDIBFormat.h"

class TDIBRSBFormat : public TAbstractDIBFormat {
public:
    std::string ClassName() const override { return "TDIBRSBFormat"; }

    std::string GetDescription() const override { return "Rogue spear bitmap"; }
    // Damaged or truncated files raise EDIBFormatError.
    void LoadFromStream(TStream& stream) override;
    // A masked image as 4-4-4-4, any other as 5-6-5; an image without
    // pixels raises EDIBFormatError.
    void SaveToStream(TStream& stream) override;
    bool IsLoadExtension(const std::string& extension) const override;
    bool IsSaveExtension(const std::string& extension) const override;
    void AddLoadFilter(TStrings& filters) const override;
    void AddSaveFilter(TStrings& filters) const override;
    std::string ShortName() const override { return "RSB"; }
    std::string DefaultExtension() const override { return ".rsb"; }
    std::string LoadMask() const override { return "*.rsb"; }
    std::string SaveMask() const override { return "*.rsb"; }
};
