/*
 * Shows the shell's namespace in two linked controls: a tree of folders rooted at the desktop, and
 * a report list of one folder's entries with size, type and modified columns. Both read folders
 * through Enumerate, which binds an absolute ID list, sorts the children by the shell's own
 * comparison and wraps each child as a TShellFolder that owns its combined ID list. The tree owns
 * its nodes' folders in folders_ and reads a node only when it opens or when SetPath walks through
 * it, merging each new reading into the nodes already there. Its delete notification frees each
 * node's folder. Every list linked to a tree sits in the tree's lists_ and is shown the tree's
 * selection as it changes; each side clears its link to the other when it is destroyed.
 */
#include "ShellCtrls.h"

#include <commctrl.h>
#include <wrl/client.h>

#include <algorithm>

#include "DateTimes.h"
#include "FlagScope.h"
#include "SysUtils.h"

using Microsoft::WRL::ComPtr;

namespace {

// Deleter that lets TIdList free an ID list with ILFree when it goes out of scope.
struct TIdListFree {
    void operator()(ITEMIDLIST* list) const { ILFree(list); }
};
using TIdList = std::unique_ptr<ITEMIDLIST, TIdListFree>;

// The text of a name the shell answered; a wide string it allocated is freed.
std::string StrRetText(STRRET& name, PCUITEMID_CHILD child)
{
    // An offset name lies inside the child's item ID at uOffset bytes, so child must be the ID the
    // name was asked for; an unknown kind gives an empty string.
    switch (name.uType) {
    case STRRET_WSTR: {
        std::string text = WideToAnsi(name.pOleStr);
        CoTaskMemFree(name.pOleStr);
        return text;
    }
    case STRRET_OFFSET:
        return reinterpret_cast<const char*>(child) + name.uOffset;
    case STRRET_CSTR:
        return name.cStr;
    }
    return {};
}

// The desktop's folder object, from which every other folder is bound; a failure goes through
// OleCheck.
ComPtr<IShellFolder> Desktop()
{
    ComPtr<IShellFolder> desktop;
    OleCheck(SHGetDesktopFolder(&desktop));
    return desktop;
}

// The desktop's own absolute ID list, owned by the caller.
TIdList DesktopID()
{
    PIDLIST_ABSOLUTE desktop = nullptr;
    OleCheck(SHGetFolderLocation(nullptr, CSIDL_DESKTOP, nullptr, 0, &desktop));
    return TIdList(desktop);
}

// The folder object of an ID list from the desktop; null when it is none.
ComPtr<IShellFolder> BindFolder(PCIDLIST_ABSOLUTE folder)
{
    ComPtr<IShellFolder> desktop = Desktop();
    // The desktop's ID list is empty (its first item's size is 0), so the desktop folder is
    // returned directly rather than being bound to itself.
    if (folder->mkid.cb == 0) return desktop;
    ComPtr<IShellFolder> bound;
    if (FAILED(desktop->BindToObject(folder, nullptr, IID_IShellFolder, reinterpret_cast<void**>(bound.GetAddressOf()))))
        return nullptr;
    return bound;
}

// Gives a file system path where the object has one; otherwise the shell's parsing name, with an
// offset name read from the last item of the ID list; empty when neither can be had.
std::string PathOf(PCIDLIST_ABSOLUTE object)
{
    char path[MAX_PATH] = {};
    if (SHGetPathFromIDListA(object, path)) return path;
    STRRET name{};
    if (FAILED(Desktop()->GetDisplayNameOf(object, SHGDN_FORPARSING, &name))) return {};
    return StrRetText(name, ILFindLastID(object));
}

// Where the shell puts entry A of a folder against entry B: before it
// (below 0), as the same entry (0), or after it.
short Order(IShellFolder& folder, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b)
{
    // CompareIDs puts its signed result in the low 16 bits of the HRESULT: a code of 0xFFFF
    // becomes -1 through the cast to short, so A sorts first.
    return static_cast<short>(HRESULT_CODE(folder.CompareIDs(0, a, b)));
}

// The entries of the folder, in the shell's order.
std::vector<std::unique_ptr<TShellFolder>> Enumerate(PCIDLIST_ABSOLUTE parent, SHCONTF flags)
{
    std::vector<std::unique_ptr<TShellFolder>> result;
    ComPtr<IShellFolder> folder = BindFolder(parent);
    ComPtr<IEnumIDList> entries;
    // A folder that cannot be bound or enumerated gives an empty result rather than an error; an
    // answer of S_FALSE also counts as none.
    if (!folder || folder->EnumObjects(nullptr, flags, &entries) != S_OK || !entries) return result;
    std::vector<TIdList> children;
    PITEMID_CHILD child = nullptr;
    while (entries->Next(1, &child, nullptr) == S_OK) children.emplace_back(child);
    std::sort(children.begin(), children.end(),
              [&](const TIdList& a, const TIdList& b) { return Order(*folder.Get(), a.get(), b.get()) < 0; });
    for (const TIdList& entry : children) {
        PCUITEMID_CHILD id = entry.get();
        // Only the folder and file system bits are asked for; if the query fails, the entry counts
        // as neither.
        ULONG attributes = SFGAO_FOLDER | SFGAO_FILESYSTEM;
        if (FAILED(folder->GetAttributesOf(1, &id, &attributes))) attributes = 0;
        STRRET name{};
        std::string display;
        // A drive without a label may come with a leading blank: " (C:)".
        if (SUCCEEDED(folder->GetDisplayNameOf(id, SHGDN_INFOLDER | SHGDN_NORMAL, &name)))
            display = Trim(StrRetText(name, id));
        // ILCombine makes a new absolute ID list, which the TShellFolder owns and frees in its
        // destructor; the relative IDs in children are freed when the function returns.
        result.push_back(std::make_unique<TShellFolder>(ILCombine(parent, id), display, attributes));
    }
    return result;
}

// The ID list of the folder the path names; raises EInvalidPath otherwise.
TIdList ParseFolder(const std::string& path)
{
    // An empty path is refused before the shell sees it.
    PIDLIST_ABSOLUTE parsed = nullptr;
    SFGAOF attributes = 0;
    if (!path.empty() && SUCCEEDED(SHParseDisplayName(AnsiToWide(path).c_str(), nullptr, &parsed, SFGAO_FOLDER, &attributes)) &&
        parsed) {
        TIdList folder(parsed);
        // A file system path answers for itself; the shell may report a
        // file it can open like a folder (an archive) as one.
        char fileSystemPath[MAX_PATH] = {};
        // GetFileAttributesA answers INVALID_FILE_ATTRIBUTES, which has every bit set including
        // the directory bit, for a path it cannot read, so that value is ruled out separately.
        bool isFolder = SHGetPathFromIDListA(parsed, fileSystemPath)
                            ? (GetFileAttributesA(fileSystemPath) & FILE_ATTRIBUTE_DIRECTORY) &&
                                  GetFileAttributesA(fileSystemPath) != INVALID_FILE_ATTRIBUTES
                            : (attributes & SFGAO_FOLDER) != 0;
        if (isFolder) return folder;
    }
    // Reached for an empty path, a path the shell cannot parse, or a path that names no folder.
    throw EInvalidPath("Invalid path: \"" + path + "\"");
}

// The folder is the target, or one of the target's folders.
bool SameObject(const TShellFolder& folder, PCIDLIST_ABSOLUTE target, const std::string& targetPath)
{
    // The path comparison ignores case and catches the same place reached through a different ID
    // list; an empty target path never matches by name.
    return ILIsEqual(folder.AbsoluteID(), target) || (!targetPath.empty() && AnsiSameText(folder.PathName(), targetPath));
}

// True when the folder is the target or any ancestor of it by ID list. For a file system folder,
// it is also true when the folder's path plus a delimiter begins the longer target path, ignoring
// case. Example: "C:\Users" becomes "C:\Users\" and leads to "C:\Users\Me", while "C:\Us" becomes
// "C:\Us\" and does not.
bool Leads(const TShellFolder& folder, PCIDLIST_ABSOLUTE target, const std::string& targetPath)
{
    if (SameObject(folder, target, targetPath) || ILIsParent(folder.AbsoluteID(), target, FALSE)) return true;
    std::string path = IncludeTrailingPathDelimiter(folder.PathName());
    return folder.IsFileSystem() && targetPath.size() > path.size() && AnsiSameText(targetPath.substr(0, path.size()), path);
}

// The system's small-icon image list, obtained by asking for the desktop's icon index; the indexes
// from TShellFolder::ImageIndex refer to this list.
HIMAGELIST SystemSmallImages()
{
    SHFILEINFOA info{};
    return reinterpret_cast<HIMAGELIST>(SHGetFileInfoA(reinterpret_cast<LPCSTR>(DesktopID().get()), 0, &info, sizeof(info),
                                                      SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

UINT NotifyCode(const TMessage& message)
{
    // For CN_NOTIFY, LParam is the NMHDR of the child's WM_NOTIFY.
    return reinterpret_cast<const NMHDR*>(message.LParam)->code;
}

// The file or folder behind the object; false for a virtual one.
bool FileData(const TShellFolder& object, WIN32_FILE_ATTRIBUTE_DATA& data)
{
    // Also false when the attributes cannot be read, for example when the file is gone.
    return object.IsFileSystem() && GetFileAttributesExA(object.PathName().c_str(), GetFileExInfoStandard, &data);
}

// The report view's columns, as Explorer shows a folder's details.
struct TDetailColumn {
    const char* title;
    int width;
    int format;
    // The TShellFolder method that gives a row's text for this column; these columns follow Name
    // (column 0) in this order.
    std::string (TShellFolder::*text)() const;
};
constexpr int kNameColumnMinWidth = 160;
const TDetailColumn kDetailColumns[] = {
    {"Size", 70, LVCFMT_RIGHT, &TShellFolder::SizeText},
    {"Type", 110, LVCFMT_LEFT, &TShellFolder::TypeName},
    {"Modified", 120, LVCFMT_LEFT, &TShellFolder::ModifiedText},
};

}

// ---- TShellFolder ----

TShellFolder::TShellFolder(PIDLIST_ABSOLUTE absolute, std::string displayName, ULONG attributes)
    : absolute_(absolute), displayName_(std::move(displayName)), attributes_(attributes)
{
}

// Frees the absolute ID list the object was given at construction.
TShellFolder::~TShellFolder()
{
    ILFree(absolute_);
}

std::string TShellFolder::PathName() const
{
    // Worked out from the ID list on each call rather than stored.
    return PathOf(absolute_);
}

int TShellFolder::ImageIndex() const
{
    SHFILEINFOA info{};
    SHGetFileInfoA(reinterpret_cast<LPCSTR>(absolute_), 0, &info, sizeof(info),
                   SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
    // An index into the system small-icon list that both controls use; it stays 0 when the shell
    // gives no answer, because info starts zeroed.
    return info.iIcon;
}

std::string TShellFolder::SizeText() const
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Directories and virtual objects show no size.
    if (!FileData(*this, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    const uint64_t bytes = uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
    // The size is rounded up to kilobytes: 1 byte shows "1 KB" and 0 bytes shows "0 KB". For
    // 1,500,000 bytes, (1,500,000 + 1023) / 1024 = 1465 by integer division, shown as "1,465 KB"
    // with the thousands separator of "#,##0".
    return FormatFloat("#,##0", static_cast<double>((bytes + 1023) / 1024)) + " KB";
}

std::string TShellFolder::TypeName() const
{
    SHFILEINFOA info{};
    SHGetFileInfoA(reinterpret_cast<LPCSTR>(absolute_), 0, &info, sizeof(info), SHGFI_PIDL | SHGFI_TYPENAME);
    // Empty when the shell gives no type name, because info starts zeroed.
    return info.szTypeName;
}

std::string TShellFolder::ModifiedText() const
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    FILETIME local;
    SYSTEMTIME time;
    // Uses the last write time in local time; the text is empty for a virtual object or when a
    // conversion fails.
    if (!FileData(*this, data) || !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !FileTimeToSystemTime(&local, &time))
        return {};
    // Seconds and milliseconds are dropped, so the text shows the minute only.
    const TDateTime when = EncodeDate(time.wYear, time.wMonth, time.wDay) + EncodeTime(time.wHour, time.wMinute, 0, 0);
    return DateToStr(when) + " " + FormatDateTime(FormatSettings().ShortTimeFormat, when);
}

// ---- TShellTreeView ----

TShellTreeView::TShellTreeView(TComponent* owner) : TCommonControl(owner, WC_TREEVIEWA)
{
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
}

TShellTreeView::~TShellTreeView()
{
    // Linked lists keep a pointer back to this tree; clearing it stops them from touching the tree
    // after it is gone.
    for (TShellListView* list : lists_) list->tree_ = nullptr;
}

void TShellTreeView::CreateParams(TCreateParams& params)
{
    TCommonControl::CreateParams(params);
    // The desktop is the only root: it gets no button of its own, so every
    // level sits one indent further left, as the system's folder browser
    // draws it.
    params.Style |= TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TShellTreeView::CreateWnd()
{
    TCommonControl::CreateWnd();
    // Node images are indexes from TShellFolder::ImageIndex, which refer to this system list.
    SendMessageA(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(SystemSmallImages()));
    TIdList desktop = DesktopID();
    STRRET name{};
    std::string display = "Desktop";
    if (SUCCEEDED(Desktop()->GetDisplayNameOf(desktop.get(), SHGDN_NORMAL, &name)))
        display = StrRetText(name, desktop.get());
    // The root node takes over the desktop ID list, which its TShellFolder frees; the text falls
    // back to "Desktop" when the shell gives no name.
    HTREEITEM root = AddNode(TVI_ROOT, std::make_unique<TShellFolder>(desktop.release(), display, SFGAO_FOLDER));
    // Expanding first sends the expanding notification, which lists the desktop's folders in
    // WndProc. Selecting afterwards reaches every linked list and OnChange through
    // SelectionChanged.
    SendMessageA(Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    SendMessageA(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(root));
}

void TShellTreeView::DestroyWnd()
{
    TCommonControl::DestroyWnd();
    // The nodes go with the window, so the record of read nodes and the folders they pointed at
    // are dropped; CreateWnd builds the tree again from the desktop.
    populated_.clear();
    folders_.clear();
}

TShellFolder* TShellTreeView::FolderOf(HTREEITEM item) const
{
    // The node's lParam, set by AddNode, points at its folder in folders_; a null item gives null.
    if (!item) return nullptr;
    TVITEMA node{};
    node.mask = TVIF_PARAM;
    node.hItem = item;
    SendMessageA(const_cast<TShellTreeView*>(this)->Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&node));
    return reinterpret_cast<TShellFolder*>(node.lParam);
}

HTREEITEM TShellTreeView::AddNode(HTREEITEM parent, std::unique_ptr<TShellFolder> folder, HTREEITEM after)
{
    // The tree copies the text during the insert, so a local string is enough.
    std::string text = folder->DisplayName();
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = text.data();
    // Whether there are folders below shows when the node first opens.
    insert.item.cChildren = 1;
    insert.item.iImage = insert.item.iSelectedImage = folder->ImageIndex();
    insert.item.lParam = reinterpret_cast<LPARAM>(folder.get());
    // The node's lParam points at the folder, which folders_ owns until Forget drops it when the
    // node is deleted.
    folders_.push_back(std::move(folder));
    return reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

HTREEITEM TShellTreeView::Next(HTREEITEM item, UINT relation)
{
    // With a null item, TVGN_ROOT gives the first root and TVGN_CARET gives the selected node.
    return reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

void TShellTreeView::SetHasChildren(HTREEITEM item, bool hasChildren)
{
    TVITEMA node{};
    node.mask = TVIF_CHILDREN;
    node.hItem = item;
    node.cChildren = hasChildren ? 1 : 0;
    SendMessageA(Handle(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&node));
}

void TShellTreeView::ListFolders(HTREEITEM item)
{
    // Marks the node as read, only once, so SetPath can search its children without reading the
    // folder again.
    if (std::find(populated_.begin(), populated_.end(), item) == populated_.end()) populated_.push_back(item);
    PCIDLIST_ABSOLUTE parent = FolderOf(item)->AbsoluteID();
    auto found = Enumerate(parent, SHCONTF_FOLDERS);
    std::erase_if(found, [](const auto& entry) { return !entry->IsFolder(); });
    // The nodes stand in the shell's order, as the folders are read: one
    // walk along both finds the nodes gone and the places of the new ones.
    ComPtr<IShellFolder> folder = BindFolder(parent);
    auto order = [&](HTREEITEM node, const TShellFolder& entry) {
        // CompareIDs on the parent folder takes IDs relative to it, so each absolute ID is cut
        // down to its last item.
        return Order(*folder.Get(), ILFindLastID(FolderOf(node)->AbsoluteID()), ILFindLastID(entry.AbsoluteID()));
    };
    auto remove = [this](HTREEITEM node) {
        // The next sibling is fetched before deleting, because the deleted handle is no longer
        // valid. The deletion sends the delete notification, which makes Forget free the node's
        // folder.
        HTREEITEM next = Next(node, TVGN_NEXT);
        SendMessageA(Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node));
        return next;
    };
    // Worked merge: nodes A, C, D against entries A, B, D. A matches A and is kept (after = A). B
    // sorts before C, so B is inserted after A. For D, C sorts first and is removed, then D
    // matches and is kept, leaving A, B, D.
    HTREEITEM node = Next(item, TVGN_CHILD), after = TVI_FIRST;
    for (auto& entry : found) {
        int place = 1;
        while (node && (place = order(node, *entry)) < 0) node = remove(node);
        if (node && place == 0) {
            // A matched node keeps its own folder and children, and the fresh entry is dropped
            // along with found. A collapsed node gets its button back, because it may have been
            // shown as empty earlier and is read again when it opens.
            if (!(TreeView_GetItemState(Handle(), node, TVIS_EXPANDED) & TVIS_EXPANDED)) SetHasChildren(node, true);
            after = node;
            node = Next(node, TVGN_NEXT);
        } else {
            after = AddNode(item, std::move(entry), after);
        }
    }
    while (node) node = remove(node);
    // Nodes left after the last entry have just been removed; the button stays only if some folder
    // was found, and entries moved into the tree still count in found.
    SetHasChildren(item, !found.empty());
}

void TShellTreeView::Forget(HTREEITEM item, const TShellFolder* folder)
{
    // Called for each node the tree deletes: drops the node from the read nodes and frees the
    // folder its lParam pointed at.
    std::erase(populated_, item);
    std::erase_if(folders_, [folder](const auto& owned) { return owned.get() == folder; });
}

HTREEITEM TShellTreeView::ChildLeading(HTREEITEM node, PCIDLIST_ABSOLUTE target, const std::string& targetPath)
{
    // Returns the first child, in tree order, that is the target or leads to it; null when none
    // does.
    HTREEITEM child = Next(node, TVGN_CHILD);
    while (child && !Leads(*FolderOf(child), target, targetPath)) child = Next(child, TVGN_NEXT);
    return child;
}

TShellFolder* TShellTreeView::SelectedFolder()
{
    // Null without a window or without a selection.
    if (!HandleAllocated()) return nullptr;
    return FolderOf(reinterpret_cast<HTREEITEM>(SendMessageA(Handle(), TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

std::string TShellTreeView::Path()
{
    TShellFolder* folder = SelectedFolder();
    // Empty when nothing is selected, or when the folder has neither a path nor a parsing name.
    return folder ? folder->PathName() : std::string();
}

void TShellTreeView::SetPath(const std::string& path)
{
    // An invalid path throws here, before anything in the tree changes.
    TIdList target = ParseFolder(path);
    const std::string targetPath = PathOf(target.get());
    // While settingPath_ is set, opening a node here does not list its folders again in WndProc,
    // because the walk reads nodes itself when needed.
    TFlagScope opening(settingPath_);
    HTREEITEM node = Next(nullptr, TVGN_ROOT);
    // Walks down from the desktop one level per pass until the node is the target.
    while (!SameObject(*FolderOf(node), target.get(), targetPath)) {
        const bool read = std::find(populated_.begin(), populated_.end(), node) != populated_.end();
        // A node already read is searched first; when none of its children leads to the target,
        // for instance because the folder has changed, it is read again before the walk gives up.
        HTREEITEM child = read ? ChildLeading(node, target.get(), targetPath) : nullptr;
        if (!child) {
            ListFolders(node);
            child = ChildLeading(node, target.get(), targetPath);
        }
        // May throw after nodes along the way have already been expanded.
        if (!child) throw EInvalidPath("Invalid path: \"" + path + "\"");
        SendMessageA(Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
        node = child;
    }
    // Checked before selecting, since selecting an already selected node sends no change
    // notification.
    const bool chosenAlready = node == Next(nullptr, TVGN_CARET);
    SendMessageA(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node));
    SendMessageA(Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(node));
    // The selection stays, so no list hears of it: each reads the folder
    // again itself, for what it holds may have changed since.
    if (chosenAlready)
        for (TShellListView* list : lists_) list->Refresh();
}

void TShellTreeView::SelectionChanged()
{
    // Does nothing when no node is selected.
    TShellFolder* folder = SelectedFolder();
    if (!folder) return;
    // Lists are shown the folder before OnChange runs.
    for (TShellListView* list : lists_) list->ShowFolder(folder->AbsoluteID());
    if (OnChange) OnChange(this, folder);
}

void TShellTreeView::WndProc(TMessage& message)
{
    if (message.Msg == CN_NOTIFY) {
        switch (NotifyCode(message)) {
        // The tree may send either character form; only handles, the action and lParam are read,
        // and these sit at the same places in both structures.
        case TVN_ITEMEXPANDINGA:
        case TVN_ITEMEXPANDINGW: {
            const auto& change = *reinterpret_cast<const NMTREEVIEWA*>(message.LParam);
            // Only opening reads the folder; collapsing keeps the nodes.
            if ((change.action & TVE_EXPAND) && !settingPath_) ListFolders(change.itemNew.hItem);
            // FALSE lets the node open.
            message.Result = FALSE;
            return;
        }
        case TVN_DELETEITEMA:
        case TVN_DELETEITEMW: {
            const auto& change = *reinterpret_cast<const NMTREEVIEWA*>(message.LParam);
            // itemOld.lParam is the folder AddNode stored in the node.
            Forget(change.itemOld.hItem, reinterpret_cast<const TShellFolder*>(change.itemOld.lParam));
            return;
        }
        case TVN_SELCHANGEDA:
        case TVN_SELCHANGEDW:
            SelectionChanged();
            return;
        }
    }
    TCommonControl::WndProc(message);
}

// ---- TShellListView ----

TShellListView::TShellListView(TComponent* owner) : TCommonControl(owner, WC_LISTVIEWA), root_(DesktopID().release())
{
    SetTabStop(true);
    SetBounds(0, 0, 250, 150);
}

TShellListView::~TShellListView()
{
    // Leaving the tree's lists_ first keeps the tree from showing folders in a destroyed list.
    SetShellTreeView(nullptr);
    ILFree(root_);
}

void TShellListView::SetShellTreeView(TShellTreeView* tree)
{
    // Setting the same tree again does nothing; null only unlinks.
    if (tree_ == tree) return;
    if (tree_) std::erase(tree_->lists_, this);
    tree_ = tree;
    if (!tree_) return;
    tree_->lists_.push_back(this);
    // A new link at once shows the tree's selected folder, if there is one.
    if (TShellFolder* folder = tree_->SelectedFolder()) ShowFolder(folder->AbsoluteID());
}

std::string TShellListView::Root()
{
    // Empty for a virtual folder that has no path or parsing name.
    return PathOf(root_);
}

void TShellListView::SetRoot(const std::string& path)
{
    // An invalid path throws before the shown folder changes; the parsed ID list is freed on
    // return, since ShowFolder keeps its own copy.
    ShowFolder(ParseFolder(path).get());
}

void TShellListView::ShowFolder(PCIDLIST_ABSOLUTE folder)
{
    // The copy is made before the old list is freed, so passing the list's own root_ still works.
    PIDLIST_ABSOLUTE copy = ILCloneFull(folder);
    ILFree(root_);
    root_ = copy;
    Fill();
}

void TShellListView::SetMultiSelect(bool multiSelect)
{
    if (multiSelect_ == multiSelect) return;
    multiSelect_ = multiSelect;
    // LVS_SINGLESEL is fixed by CreateParams when the window is made, so a change needs a new
    // window.
    if (HandleAllocated()) RecreateWnd();
}

void TShellListView::Refresh()
{
    Fill();
}

void TShellListView::Fill()
{
    // Without a window nothing is read; CreateWnd fills the list once the window exists.
    if (!HandleAllocated()) return;
    SendMessageA(Handle(), LVM_DELETEALLITEMS, 0, 0);
    // Rows and their entries are cleared together, so items_ keeps one entry per inserted row, in
    // row order.
    items_.clear();
    auto entries = Enumerate(root_, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    // Folders first, each part in the shell's order.
    std::stable_partition(entries.begin(), entries.end(), [](const auto& entry) { return entry->IsFolder(); });
    for (auto& entry : entries) {
        bool canAdd = true;
        // OnAddFolder is asked about files as well as folders; setting canAdd to false leaves the
        // entry out, and it is freed along with entries.
        if (OnAddFolder) OnAddFolder(this, entry.get(), canAdd);
        if (!canAdd) continue;
        std::string text = entry->DisplayName();
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = Count();
        item.pszText = text.data();
        item.iImage = entry->ImageIndex();
        SendMessageA(Handle(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        // Column 0 holds the name; the detail columns follow from 1 in kDetailColumns order, and
        // each text comes through that column's member pointer.
        for (int column = 1; const TDetailColumn& detail : kDetailColumns) {
            std::string detailText = (entry.get()->*detail.text)();
            item.iSubItem = column++;
            item.pszText = detailText.data();
            SendMessageA(Handle(), LVM_SETITEMTEXTA, item.iItem, reinterpret_cast<LPARAM>(&item));
        }
        items_.push_back(std::move(entry));
    }
}

int TShellListView::SelCount()
{
    // 0 without a window.
    return HandleAllocated() ? static_cast<int>(SendMessageA(Handle(), LVM_GETSELECTEDCOUNT, 0, 0)) : 0;
}

bool TShellListView::Selected(int index)
{
    // With the mask LVIS_SELECTED, the returned state is nonzero only when the row is selected;
    // false without a window.
    return HandleAllocated() && SendMessageA(Handle(), LVM_GETITEMSTATE, index, LVIS_SELECTED) != 0;
}

void TShellListView::SetSelected(int index, bool selected)
{
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED;
    item.state = selected ? LVIS_SELECTED : 0;
    // An index of -1 sets the state of every row, as LVM_SETITEMSTATE treats it.
    SendMessageA(Handle(), LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

void TShellListView::CreateParams(TCreateParams& params)
{
    TCommonControl::CreateParams(params);
    // LVS_SHAREIMAGELISTS keeps the control from destroying the system image list it is given when
    // the control itself is destroyed.
    params.Style |= LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS;
    if (!multiSelect_) params.Style |= LVS_SINGLESEL;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TShellListView::CreateWnd()
{
    TCommonControl::CreateWnd();
    SendMessageA(Handle(), LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(SystemSmallImages()));
    // The name takes what the details leave of the width.
    int detailsWidth = 0;
    for (const TDetailColumn& detail : kDetailColumns) detailsWidth += detail.width;
    auto addColumn = [this](int index, const char* title, int width, int format) {
        std::string text = title;
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = text.data();
        column.cx = width;
        column.fmt = format;
        SendMessageA(Handle(), LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
    };
    // Example: a client width of 600 with a 17-pixel scroll bar leaves 600 - 300 - 17 = 283 for
    // the name; a width of 400 would leave 83, so the floor of 160 is used instead.
    addColumn(0, "Name", std::max(ClientWidth() - detailsWidth - GetSystemMetrics(SM_CXVSCROLL), kNameColumnMinWidth),
              LVCFMT_LEFT);
    for (int index = 1; const TDetailColumn& detail : kDetailColumns)
        addColumn(index++, detail.title, detail.width, detail.format);
    // Filled here, because Fill does nothing until the window exists.
    Fill();
}

void TShellListView::WndProc(TMessage& message)
{
    // NM_DBLCLK is a negative code, so it is cast to compare with the unsigned code in the header.
    if (message.Msg == CN_NOTIFY && NotifyCode(message) == static_cast<UINT>(NM_DBLCLK)) {
        // The double-click goes to DblClick and is not passed on to the base control.
        DblClick();
        return;
    }
    TCommonControl::WndProc(message);
}
