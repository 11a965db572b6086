#pragma once
// The file theme: a component that reads a skin file and answers the
// themed controls' items from it, and the rule by which a control chooses
// between it and a built-in style.
#include <memory>
#include <string>

#include "Components.h"
#include "SkSkinReader.h"
#include "SkThemes.h"

// The file theme's items by number, mapped onto the skin file's keys:
// colours 0 to 31, bitmaps 0 to 33, integers 0 to 8 and Booleans 0 to 8.
// A number outside its range, like a key the file lacks, answers -1,
// false or null.
class TskFileThemeMgr {
public:
    TskSkinFileReader* Reader() const { return reader_.get(); }
    void SetReader(std::unique_ptr<TskSkinFileReader> reader) { reader_ = std::move(reader); }

    TColor GetColor(int item) const;
    int GetInt(int item) const;
    bool GetBool(int item) const;
    TBitmap* GetBitmap(int item) const;

private:
    std::unique_ptr<TskSkinFileReader> reader_;
};

// File theme items the controls read.
namespace skFile {
// Colours.
constexpr int TransparentColor = 0;
constexpr int TitleFont = 1;
constexpr int FormColor = 2;
constexpr int MenuBarStart = 3;
constexpr int MenuBarEnd = 4;
constexpr int TopSelectedMenu = 5;
constexpr int TopSelectedMenuBorder = 6;
constexpr int TopSelectedMenuFont = 7;
constexpr int TopMenuFont = 8;
constexpr int MenuSideBarStart = 9;
constexpr int MenuSideBarEnd = 10;
constexpr int MenuItem = 11;
constexpr int MenuItemFont = 12;
constexpr int SelectedMenu = 13;
constexpr int SelectedMenuBorder = 14;
constexpr int SelectedMenuFont = 15;
constexpr int ControlBorder = 22;
constexpr int ControlFont = 23;
constexpr int ButtonFont = 24;
// Bitmaps.
constexpr int TitleBar1 = 0;
constexpr int LeftBorder = 5;
constexpr int RightBorder = 6;
constexpr int BottomBorder1 = 7;
constexpr int TitleButtons = 11;
constexpr int Button = 15;
// Integers.
constexpr int IconX = 0;
constexpr int IconY = 1;
constexpr int CaptionTop = 2;
constexpr int ButtonX = 3;
constexpr int ButtonY = 4;
constexpr int TitleRegionMinY = 5;
constexpr int TitleRegionMaxY = 6;
constexpr int BottomRegionMinY = 7;
constexpr int BottomRegionMaxY = 8;
// Booleans.
constexpr int TitleFiveSections = 0;
constexpr int BottomThreeSections = 1;
constexpr int TitleNeedsRegion = 2;
constexpr int BottomNeedsRegion = 3;
constexpr int TitleButtonsTransparent = 4;
constexpr int ButtonTransparent = 5;
}

class TskFileTheme : public TComponent {
public:
    explicit TskFileTheme(TComponent* owner);
    std::string ClassName() const override { return "TskFileTheme"; }

    const std::string& ThemeFile() const { return themeFile_; }
    // Looks for the file as named, then by its name in the executable's,
    // the Windows and the system folder, and loads the first found; the
    // themed controls of the owner that use this theme read it again, also
    // when it fails to load after a file that loaded. Nothing changes when
    // none is found.
    void SetThemeFile(const std::string& fileName);
    const std::string& Password() const { return password_; }
    // A password loads the theme file again with it.
    void SetPassword(const std::string& password);
    // The file loaded; a missing, damaged or locked file leaves it False.
    bool Ready() const { return ready_; }

    TColor GetColor(int item) const { return mgr_.GetColor(item); }
    // The colour, or Fallback when the file lacks it.
    TColor ColorOr(int item, TColor fallback) const;
    int GetInt(int item) const { return mgr_.GetInt(item); }
    bool GetBool(int item) const { return mgr_.GetBool(item); }
    // The reader's own bitmap; null when the file lacks it.
    TBitmap* GetBitmap(int item) const { return mgr_.GetBitmap(item); }
    // Frame FrameIndex of FrameCount of the bitmap into Graphic, or the
    // whole bitmap when either is 0; an empty Graphic when the file lacks it.
    void GetBitmapInto(int item, TBitmap& graphic, int frameIndex, int frameCount) const;

private:
    void Load();
    // Every themed component of the owning form that uses this theme reads
    // it anew; answers whether the form's frame is one of them.
    bool RefreshUsers();

    std::string themeFile_;
    std::string password_;
    bool ready_ = false;
    TskFileThemeMgr mgr_;
};

// Whether a control in Style with Theme draws from the file theme; Effective
// is the built-in style it draws in otherwise (Ocean for FromThemeFile).
bool UsingFileTheme(const TskFileTheme* theme, TskUIStyle style, TskUIStyle& effective);
