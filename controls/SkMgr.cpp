/*
 * Finds a skin file, loads it through a reader and answers numbered theme items by mapping each
 * number into one block of the reader's key names. TskFileTheme owns a TskFileThemeMgr, which owns
 * the reader; Load replaces it, and SetThemeFile then makes the owning form's themed components
 * take the theme again. UsingFileTheme is the test a control runs before drawing from the theme.
 */
#include "SkMgr.h"

#include <windows.h>

#include "Forms.h"
#include "SkDefine.h"
#include "SkPublic.h"
#include "SysUtils.h"

namespace {

// The key of item Item of a range of Count keys from Base; empty outside it.
std::string KeyOf(int base, int count, int item)
{
    // Base + Item indexes the shared key table only after Item is checked against Count: colour
    // item 3 is SkinKeyNames[SkinColorKeyBase + 3], while item -1 or Count gives an empty key.
    return item < 0 || item >= count ? std::string() : std::string(SkinKeyNames[static_cast<size_t>(base + item)]);
}

std::string FolderOf(UINT (*WINAPI get)(LPSTR, UINT))
{
    // The buffer is zeroed and one longer than the size passed, so the text stays terminated and a
    // failing call leaves it empty.
    char folder[MAX_PATH + 1] = {};
    get(folder, MAX_PATH);
    return IncludeTrailingPathDelimiter(folder);
}

// Where a theme file of that name lies; empty when nowhere.
std::string FindThemeFile(const std::string& fileName)
{
    if (fileName.empty()) return {};
    // A name that exists as given wins; only then is its bare file name tried in the executable's,
    // the Windows and the system folder, in that order.
    if (FileExists(fileName)) return fileName;
    const std::string name = ExtractFileName(fileName);
    for (const std::string& folder : {ExtractFilePath(Application->ExeName()), FolderOf(GetWindowsDirectoryA),
                                      FolderOf(GetSystemDirectoryA)})
        if (FileExists(folder + name)) return folder + name;
    return {};
}

}

TColor TskFileThemeMgr::GetColor(int item) const
{
    // Each block's length is the distance to the next block's base, the blocks lying as colours,
    // bitmaps, integers, Booleans; -1 here means no reader or a number outside the block.
    std::string key = KeyOf(SkinColorKeyBase, SkinBitmapKeyBase - SkinColorKeyBase, item);
    return reader_ && !key.empty() ? reader_->GetInteger(key) : -1;
}

int TskFileThemeMgr::GetInt(int item) const
{
    std::string key = KeyOf(SkinIntegerKeyBase, SkinBooleanKeyBase - SkinIntegerKeyBase, item);
    return reader_ && !key.empty() ? reader_->GetInteger(key) : -1;
}

bool TskFileThemeMgr::GetBool(int item) const
{
    std::string key = KeyOf(SkinBooleanKeyBase, SkinKeyCount - SkinBooleanKeyBase, item);
    return reader_ && !key.empty() && reader_->GetBoolean(key);
}

TBitmap* TskFileThemeMgr::GetBitmap(int item) const
{
    std::string key = KeyOf(SkinBitmapKeyBase, SkinIntegerKeyBase - SkinBitmapKeyBase, item);
    return reader_ && !key.empty() ? reader_->GetBitmap(key) : nullptr;
}

TskFileTheme::TskFileTheme(TComponent* owner) : TComponent(owner)
{
}

void TskFileTheme::SetThemeFile(const std::string& fileName)
{
    const bool firstLoad = themeFile_.empty();
    std::string found = FindThemeFile(fileName);
    if (found.empty()) return;
    themeFile_ = found;
    const bool wasReady = ready_;
    Load();
    // Users read the theme again whenever it changes, also when it stops
    // loading: they then draw in Ocean and must drop the old skin's colours.
    if (!ready_ && !wasReady) return;
    // Only when the form's frame uses the theme and a file was set before does SWP_FRAMECHANGED,
    // with no move or resize, make Windows recompute the non-client area for the new skin.
    if (RefreshUsers() && !firstLoad)
        if (auto* form = dynamic_cast<TForm*>(Owner()); form && form->HandleAllocated())
            SetWindowPos(form->Handle(), nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TskFileTheme::SetPassword(const std::string& password)
{
    password_ = password;
    if (!password.empty()) SetThemeFile(themeFile_);
}

void TskFileTheme::Load()
{
    // The old reader is dropped before the new file is tried, so a failed load never leaves the
    // previous skin answering.
    mgr_.SetReader(nullptr);
    ready_ = false;
    try {
        auto reader = std::make_unique<TskSkinFileReader>(themeFile_, password_);
        ready_ = reader->SkinLoaded();
        if (ready_) mgr_.SetReader(std::move(reader));
    } catch (const std::exception&) {
        // A damaged skin file, or one whose pictures do not fit in memory,
        // leaves the theme unready, and the controls in their fallback style.
    }
}

bool TskFileTheme::RefreshUsers()
{
    auto* form = dynamic_cast<TForm*>(Owner());
    if (!form) return false;
    bool frameUses = false;
    for (int i = 0; i < form->ComponentCount(); ++i) {
        auto* themed = dynamic_cast<IskThemed*>(form->Components(i));
        if (!themed || themed->FileTheme() != this) continue;
        // Taking null and then this theme runs each user's SetFileTheme path anew, so it reads its
        // items from the reader just loaded.
        themed->SetFileTheme(nullptr);
        themed->SetFileTheme(this);
        frameUses = frameUses || dynamic_cast<IskFormFrame*>(themed);
    }
    return frameUses;
}

TColor TskFileTheme::ColorOr(int item, TColor fallback) const
{
    TColor color = GetColor(item);
    return color == -1 ? fallback : color;
}

void TskFileTheme::GetBitmapInto(int item, TBitmap& graphic, int frameIndex, int frameCount) const
{
    TBitmap* bitmap = GetBitmap(item);
    if (!bitmap) {
        graphic.SetSize(0, 0);
        return;
    }
    if (frameIndex != 0 && frameCount != 0)
        ExtractBitmapFrame(*bitmap, graphic, frameCount, frameIndex);
    else
        graphic.Assign(bitmap);
}

bool UsingFileTheme(const TskFileTheme* theme, TskUIStyle style, TskUIStyle& effective)
{
    // FromThemeFile stays in Effective only when the theme is ready, otherwise it becomes Ocean;
    // any other style comes back as it is, with false.
    effective = style;
    if (style != FromThemeFile) return false;
    if (theme && theme->Ready()) return true;
    effective = Ocean;
    return false;
}
