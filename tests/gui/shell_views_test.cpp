// The shell's tree and list over folders the test makes: the tree opens
// down to a path and raises on a bad one, holds folders only and lays its
// levels out from the left edge, and its list shows what the selected
// folder holds as OnAddFolder filters it, with each entry's details and
// several entries selectable.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "DateTimes.h"
#include "GuiTestSupport.h"
#include "ShellCtrls.h"
#include "SysUtils.h"

#include <commctrl.h>
#include <ole2.h>

#include <algorithm>
#include <cstring>
#include <fstream>

using namespace tvmtest;

namespace {

// Builds a scratch folder holding alpha and beta, three files and alpha\inner.swf. It places a
// tree and a multi-select list side by side on a shown form, with the list linked to the tree, and
// logs each folder that the tree's OnChange reports.
struct TShellFixture {
    ScratchDir dir;
    TTestForm form{nullptr, 420, 260};
    TShellTreeView tree{&form};
    TShellListView list{&form};
    TMessageLog changes;

    TShellFixture()
    {
        OleInitialize(nullptr);
        for (const char* folder : {"alpha", "beta"}) CreateDirectoryA((dir.Path() + folder).c_str(), nullptr);
        // alpha\inner.swf lands in the alpha folder made just above, so the folders must be
        // created first.
        for (const char* file : {"movie.swf", "notes.txt", "clip.flv", "alpha\\inner.swf"})
            std::ofstream(dir.Path() + file) << "x";
        tree.SetBounds(5, 5, 200, 250);
        list.SetBounds(210, 5, 200, 250);
        tree.SetParent(&form);
        list.SetParent(&form);
        list.SetMultiSelect(true);
        list.SetShellTreeView(&tree);
        // Only folders are logged, so changes.back() is the last folder the tree moved to.
        tree.OnChange = [this](TObject*, TShellFolder* folder) {
            if (folder->IsFolder()) changes.push_back(folder->PathName());
        };
        list.OnAddFolder = [](TObject*, TShellFolder* folder, bool& canAdd) {
            std::string ext = UpperCase(ExtractFileExt(folder->PathName()));
            // ExtractFileExt keeps the dot and UpperCase makes the match ignore case. Folders
            // never pass, so of the top-level entries only movie.swf and clip.flv get in.
            canAdd = !folder->IsFolder() && (ext == ".SWF" || ext == ".FLV");
        };
        form.Show();
    }

    // Drops the trailing separator, the form in which Path and Root are compared below.
    std::string Folder() const { return ExcludeTrailingPathDelimiter(dir.Path()); }

    std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i) names.push_back(ExtractFileName(list.Folders(i)->PathName()));
        // Sorted so the checks don't depend on the order the list shows its entries in.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Where the tree draws the item's text, in its client area.
RECT TextRect(HWND tree, HTREEITEM item)
{
    RECT rect{};
    // TVM_GETITEMRECT reads the item handle from the start of the RECT it then fills. TRUE asks
    // for the text's rectangle only, not the whole row.
    std::memcpy(&rect, &item, sizeof item);
    SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

std::string CellText(HWND list, int item, int column)
{
    char text[MAX_PATH] = {};
    LVITEMA cell{};
    cell.iSubItem = column;
    cell.pszText = text;
    cell.cchTextMax = MAX_PATH;
    // The row goes in wParam and the column in iSubItem; at most MAX_PATH characters are copied
    // into text.
    SendMessageA(list, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&cell));
    return text;
}

}

TEST(ShellViews, TreeOpensDownToAPathAndTheLinkedListShowsWhatItHolds)
{
    TShellFixture f;
    EXPECT_NE(f.tree.SelectedFolder(), nullptr) << "the desktop is selected at first";
    f.tree.SetPath(f.dir.Path());
    // AnsiSameText ignores case, and both sides lose any trailing separator before they are
    // compared.
    EXPECT_TRUE(AnsiSameText(ExcludeTrailingPathDelimiter(f.tree.Path()), f.Folder())) << f.tree.Path();
    ASSERT_FALSE(f.changes.empty());
    EXPECT_TRUE(AnsiSameText(ExcludeTrailingPathDelimiter(f.changes.back()), f.Folder())) << "OnChange told of it";
    EXPECT_TRUE(AnsiSameText(ExcludeTrailingPathDelimiter(f.list.Root()), f.Folder()));
    EXPECT_EQ(f.Listed(), (std::vector<std::string>{"clip.flv", "movie.swf"})) << "as OnAddFolder let them in";

    // Folders only, and only the folders of the selected one.
    HWND tree = f.tree.Handle();
    HTREEITEM selected = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    // The selected node is expanded so its children exist to be read; files such as movie.swf must
    // not appear among them.
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(selected));
    EXPECT_EQ(TreeChildTexts(tree, selected), (std::vector<std::string>{"alpha", "beta"}));

    f.tree.SetPath(f.dir.Path() + "alpha");
    EXPECT_EQ(f.Listed(), (std::vector<std::string>{"inner.swf"})) << "the list follows the tree";
}

// Closed and opened again by its user, a folder is read anew: the folders
// gone leave, new ones take their places in the shell's order, and those
// that stayed keep their nodes.
TEST(ShellViews, AFolderOpenedAgainShowsItsFoldersAsTheyAreNow)
{
    TShellFixture f;
    f.tree.SetPath(f.dir.Path());
    HWND tree = f.tree.Handle();
    const HTREEITEM folder = TreeView_GetSelection(tree);
    // VK_RIGHT expands the selected folder, and VK_LEFT below collapses it again before the next
    // VK_RIGHT reopens it.
    SendMessageA(tree, WM_KEYDOWN, VK_RIGHT, 0);
    ASSERT_EQ(TreeChildTexts(tree, folder), (std::vector<std::string>{"alpha", "beta"}));
    // alpha's handle is kept to check later that the reread reuses its node.
    const HTREEITEM alpha = TreeView_GetChild(tree, folder);

    RemoveDirectoryA((f.dir.Path() + "beta").c_str());
    for (const char* made : {"aardvark", "gamma"}) CreateDirectoryA((f.dir.Path() + made).c_str(), nullptr);
    SendMessageA(tree, WM_KEYDOWN, VK_LEFT, 0);
    SendMessageA(tree, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(TreeChildTexts(tree, folder), (std::vector<std::string>{"aardvark", "alpha", "gamma"}));
    // aardvark sorts ahead of alpha, so alpha is now the second child and must still be the same
    // HTREEITEM.
    EXPECT_EQ(TreeView_GetNextSibling(tree, TreeView_GetChild(tree, folder)), alpha);
}

TEST(ShellViews, BadPathRaisesAndLeavesTheSelection)
{
    TShellFixture f;
    f.tree.SetPath(f.dir.Path());
    const std::string before = f.tree.Path();
    // A missing folder, a file and an empty string must each raise EInvalidPath and leave Path as
    // it was.
    for (const std::string& bad : {f.dir.Path() + "missing", f.dir.Path() + "movie.swf", std::string()}) {
        EXPECT_NE(MessageOf<EInvalidPath>([&] { f.tree.SetPath(bad); }), "no exception") << bad;
        EXPECT_EQ(f.tree.Path(), before);
    }
    // The list's SetRoot refuses a missing folder the same way.
    EXPECT_NE(MessageOf<EInvalidPath>([&] { f.list.SetRoot(f.dir.Path() + "missing"); }), "no exception");
}

TEST(ShellViews, ListSelectsSeveralEntriesAndRefreshesThroughTheFilter)
{
    TShellFixture f;
    f.tree.SetPath(f.dir.Path());
    // Only clip.flv and movie.swf pass the fixture's filter.
    ASSERT_EQ(f.list.Count(), 2);
    f.list.SetSelected(0, true);
    f.list.SetSelected(1, true);
    EXPECT_EQ(f.list.SelCount(), 2);
    EXPECT_TRUE(f.list.Selected(1));

    bool swfOnly = true;
    // This filter replaces the fixture's. Folders have no extension and pass neither branch, and
    // Refresh runs whichever branch swfOnly picks.
    f.list.OnAddFolder = [&](TObject*, TShellFolder* folder, bool& canAdd) {
        canAdd = UpperCase(ExtractFileExt(folder->PathName())) == (swfOnly ? ".SWF" : ".TXT");
    };
    f.list.Refresh();
    EXPECT_EQ(f.Listed(), (std::vector<std::string>{"movie.swf"}));
    swfOnly = false;
    f.list.Refresh();
    EXPECT_EQ(f.Listed(), (std::vector<std::string>{"notes.txt"}));
    // Rebuilding the entries clears the earlier selection of two.
    EXPECT_EQ(f.list.SelCount(), 0);
}

TEST(ShellViews, TreeLevelsStartAtTheLeftEdgeOneIndentApart)
{
    TShellFixture f;
    f.tree.SetPath(f.dir.Path() + "alpha");
    HWND tree = f.tree.Handle();
    const int indent = static_cast<int>(SendMessageA(tree, TVM_GETINDENT, 0, 0));
    int iconWidth = 0, iconHeight = 0;
    ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(SendMessageA(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), &iconWidth,
                          &iconHeight);
    HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    const int rootLeft = TextRect(tree, root).left;
    // With no expand button before the desktop, its text starts within its icon's width plus a
    // small gap from the left edge.
    EXPECT_LE(rootLeft, iconWidth + 4) << "the desktop's text follows its icon at the edge, no button before it";

    // From the selected folder up to the desktop, each level one indent less.
    int depth = 0;
    // Counts the steps from the selected folder up through its parents to the root.
    for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); item != root;
         item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item))))
        ++depth;
    const RECT selected = TextRect(tree, reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)));
    EXPECT_GE(depth, 2);
    // Each level adds one indent; for example, depth 3 with an indent of 19 puts the text 57
    // pixels right of the root's.
    EXPECT_EQ(selected.left, rootLeft + depth * indent);
    RECT client;
    GetClientRect(tree, &client);
    EXPECT_LE(selected.right, client.right) << "the selected folder's name shows whole";
    EXPECT_EQ(TreeItemText(tree, reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0))), "alpha");
}

TEST(ShellViews, ListShowsEachEntrysSizeTypeAndLastChangeInItsColumns)
{
    TShellFixture f;
    std::ofstream(f.dir.Path() + "empty.txt");
    std::ofstream(f.dir.Path() + "long.txt") << std::string(3000, 'x');
    // Sizes of 0, 3000 and 2000000 bytes. The expected Size column rounds up to whole KB:
    // 3000/1024 is about 2.93, shown as 3, and 2000000/1024 is 1953.125, shown as 1954.
    std::ofstream(f.dir.Path() + "huge.flv") << std::string(2000000, 'x');
    // 4 March 2026, 15:07 local time.
    SYSTEMTIME when{2026, 3, 0, 4, 15, 7, 30, 0};
    FILETIME local, utc;
    SystemTimeToFileTime(&when, &local);
    // SetFileTime takes UTC, while the list shows local time, so the local time is converted
    // first.
    LocalFileTimeToFileTime(&local, &utc);
    HANDLE movie = CreateFileA((f.dir.Path() + "movie.swf").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Only the last-write time, the third argument, is set; FILE_WRITE_ATTRIBUTES is enough access
    // for that.
    SetFileTime(movie, nullptr, nullptr, &utc);
    CloseHandle(movie);
    // With no filter, folders and .txt files are listed too.
    f.list.OnAddFolder = nullptr;
    f.tree.SetPath(f.dir.Path());

    HWND list = f.list.Handle();
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    std::vector<std::string> titles;
    for (int column = 0; column < Header_GetItemCount(header); ++column) {
        char title[64] = {};
        LVCOLUMNA info{};
        info.mask = LVCF_TEXT;
        info.pszText = title;
        info.cchTextMax = sizeof title;
        SendMessageA(list, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(&info));
        titles.push_back(title);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Name", "Size", "Type", "Modified"}));

    // Finds a row by the name in column 0. When the name is missing it records a failure and
    // returns 0, so the later checks still run.
    auto row = [&](const std::string& name) {
        for (int i = 0; i < f.list.Count(); ++i)
            if (CellText(list, i, 0) == name) return i;
        ADD_FAILURE() << name << " is not listed";
        return 0;
    };
    const std::string folderType = CellText(list, row("alpha"), 2);
    EXPECT_FALSE(folderType.empty());
    EXPECT_EQ(row("alpha"), 0) << "folders come first";
    const struct {
        std::string name;
        std::string size;
    } sizes[] = {
        {"alpha", ""},
        {"empty.txt", "0 KB"},
        {"movie.swf", "1 KB"},
        {"long.txt", "3 KB"},
        {"huge.flv", "1" + std::string(1, FormatSettings().ThousandSeparator) + "954 KB"},
    };
    // The thousand separator comes from FormatSettings, so the huge.flv check holds under any
    // locale.
    for (const auto& entry : sizes) {
        const int i = row(entry.name);
        EXPECT_EQ(CellText(list, i, 1), entry.size) << entry.name;
        EXPECT_FALSE(CellText(list, i, 2).empty()) << entry.name;
        EXPECT_FALSE(CellText(list, i, 3).empty()) << entry.name;
        // Folders have a blank size and are skipped here; every file's type must differ from the
        // folder type read above.
        if (entry.size.empty()) continue;
        EXPECT_NE(CellText(list, i, 2), folderType) << entry.name;
    }
    const std::string modified = CellText(list, row("movie.swf"), 3);
    EXPECT_EQ(modified.find(DateToStr(EncodeDate(2026, 3, 4)) + " "), 0u) << modified;
    // "3:07" matches both a 24-hour "15:07" and a 12-hour "3:07 PM".
    EXPECT_NE(modified.find("3:07"), std::string::npos) << modified;
}
