#pragma once
// The reader of skin files: the skin data member of a skin archive,
// extracted through a temporary file and parsed into its bitmaps, integers
// (colours too), Booleans and strings, looked up by key.
#include <string>

#include "Exceptions.h"
#include "Graphics.h"
#include "SkSkinArchive.h"
#include "StringLists.h"

// The member of a skin archive that holds the skin data.
constexpr const char* SkinDataMember = "SKINDATA.SKD";

class TskSkinFileReader : public TObject {
public:
    // Raises Exception "Failed to read skin file!" when the archive cannot
    // be read; a missing or wrong password leaves the skin unloaded.
    TskSkinFileReader(const std::string& fileName, const std::string& password);
    TskSkinFileReader(const TskSkinFileReader&) = delete;
    TskSkinFileReader& operator=(const TskSkinFileReader&) = delete;
    std::string ClassName() const override { return "TskSkinFileReader"; }

    // Keys are compared without regard to case. The bitmap stays the
    // reader's; null when there is none.
    TBitmap* GetBitmap(const std::string& key) const;
    // -1 when the key is missing.
    int GetInteger(const std::string& key) const;
    bool GetBoolean(const std::string& key) const;
    // Empty when the key is missing.
    std::string GetString(const std::string& key) const;
    bool SkinLoaded() const { return skinLoaded_; }

private:
    void LoadSkinData(const std::string& fileName, const std::string& password);
    void AddEntry(const TSkinEntry& entry);

    TStringList bitmaps_{true};
    TStringList integers_;
    TStringList booleans_;
    TStringList strings_;
    bool skinLoaded_ = false;
};
