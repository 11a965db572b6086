// Not a test: prints what the tree costs with 100,000 items in 1,000
// groups: filling it, expanding everything, sorting by a column, each
// repaint while scrolling through it, a Page Down from its middle and a Down
// over 10,000 disabled items, and clearing it; then with 100,000
// top-level items: adding each one first, walking through them all
// selected and deselecting them, loading as many again into the full
// tree, and deleting each first one in turn; then two groups of 100,000
// children each: filling them by turns, deleting the first group, and
// loading the one left again into the tree that holds it.
//   scripts/wine-run build/x64/tests/tree_bench.exe
#include "GtTree.h"
#include "GtTreeView.h"

#include "Forms.h"
#include "Streams.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

double Now()
{
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}

int main()
{
    TForm form(nullptr);
    form.SetBounds(50, 50, 640, 480);
    TGtTree tree(&form);
    tree.SetParent(&form);
    tree.SetAlign(alClient);
    TGtHeaderSection* name = tree.HeaderSections()->AddSection();
    TGtHeaderSection* size = tree.HeaderSections()->AddSection();
    name->SetWidth(300);
    size->SetFieldType(sftNumber);
    tree.SetShowColumns(true);
    form.Show();
    form.Update();

    double start = Now();
    TGtTreeItems& items = *tree.Items();
    items.BeginUpdate();
    for (int group = 0; group < 1000; ++group) {
        TGtTreeItem* parent = items.AddItem(nullptr, "Group " + std::to_string(group));
        for (int i = 0; i < 99; ++i) {
            TGtTreeItem* item = items.AddChild(parent, "Item " + std::to_string(group) + "." + std::to_string(i));
            item->ColumnText()->Add(std::to_string((i * 7919 + group) % 1000));
        }
    }
    items.EndUpdate();
    const double fill = Now() - start;

    start = Now();
    tree.FullExpand();
    const double expand = Now() - start;

    start = Now();
    tree.SortSection = 1;
    size->SetSortMode(hsmAscend);
    tree.Sort(true);
    const double sort = Now() - start;

    const int steps = 200;
    start = Now();
    for (int i = 0; i < steps; ++i) {
        tree.SetTopIndex(i * (tree.VisibleCount() / steps));
        tree.View()->Repaint();
    }
    const double repaint = (Now() - start) / steps;
    const int visible = tree.VisibleCount();
    const int rows = tree.View()->RowCount();

    // A step walks from the focused row to the next, not from the top.
    const HWND view = tree.View()->Handle();
    auto press = [view](WORD key) {
        SendMessageA(view, WM_KEYDOWN, key, 1);
        SendMessageA(view, WM_KEYUP, key, 1);
    };
    tree.SetItemFocused(items.GetVisItem(visible / 2));
    const int pages = 50;
    start = Now();
    for (int i = 0; i < pages; ++i) press(VK_NEXT);
    const double page = (Now() - start) / pages;
    const int disabled = 10000;
    items.BeginUpdate();
    TGtTreeItem* item = tree.ItemFocused()->GetNext();
    for (int i = 0; i < disabled && item; ++i, item = item->GetNext()) item->SetEnabled(false);
    items.EndUpdate();
    start = Now();
    press(VK_DOWN);
    const double overDisabled = Now() - start;

    // The focus steps back over every item deleted from the end.
    const int count = items.Count();
    tree.SetItemFocused(items.Item(count - 1));
    start = Now();
    items.Clear();
    const double clear = Now() - start;

    // Items coming and going at the front, and a large selection.
    const int flat = 100000;
    start = Now();
    items.BeginUpdate();
    for (int i = 0; i < flat; ++i) items.AddFirst(nullptr, "Item " + std::to_string(i));
    items.EndUpdate();
    const double prepend = Now() - start;

    tree.SelectAll();
    const int selected = tree.SelectedCount();
    start = Now();
    int walked = 0;
    for (TGtTreeItem* item = tree.GetNextSelected(nullptr); item; item = tree.GetNextSelected(item)) ++walked;
    const double walk = Now() - start;

    start = Now();
    tree.DeselectAll();
    const double deselect = Now() - start;

    // The tree's items saved, then loaded again into the tree that holds
    // them: the time of the load.
    auto reloadItems = [&items] {
        TMemoryStream stream;
        items.SaveToStream(stream);
        stream.SetPosition(0);
        const double from = Now();
        items.LoadFromStream(stream);
        return Now() - from;
    };
    const double reload = reloadItems();

    start = Now();
    items.BeginUpdate();
    while (items.Count() > 0) items.Delete(items.Item(0));
    items.EndUpdate();
    const double deleteFirst = Now() - start;

    // Large branches: a child added to a group that is not the last, a
    // group deleted from the front, and a group replaced by its copy.
    const int children = 100000;
    start = Now();
    items.BeginUpdate();
    TGtTreeItem* first = items.AddItem(nullptr, "First");
    TGtTreeItem* second = items.AddItem(nullptr, "Second");
    first->Expand(false);
    second->Expand(false);
    for (int i = 0; i < children; ++i) {
        items.AddChild(first, "First " + std::to_string(i));
        items.AddChild(second, "Second " + std::to_string(i));
    }
    items.EndUpdate();
    const double interleaved = Now() - start;

    start = Now();
    items.Delete(first);
    const double deleteGroup = Now() - start;

    const double reloadBranch = reloadItems();

    std::printf("tree of %d items in 1000 groups, %d visible\n", count, visible);
    std::printf("fill:            %8.1f ms\n", fill);
    std::printf("expand all:      %8.1f ms\n", expand);
    std::printf("sort by column:  %8.1f ms\n", sort);
    std::printf("repaint/scroll:  %8.2f ms (%d rows on screen)\n", repaint, rows);
    std::printf("page down:       %8.2f ms (from the middle)\n", page);
    std::printf("down, disabled:  %8.1f ms (over %d items)\n", overDisabled, disabled);
    std::printf("clear:           %8.1f ms\n", clear);
    std::printf("%d top-level items:\n", flat);
    std::printf("add each first:  %8.1f ms\n", prepend);
    std::printf("walk selection:  %8.1f ms (%d items)\n", walk, walked);
    std::printf("deselect all:    %8.1f ms (%d selected)\n", deselect, selected);
    std::printf("reload full:     %8.1f ms (%d items into as many)\n", reload, flat);
    std::printf("delete first:    %8.1f ms (each in turn)\n", deleteFirst);
    std::printf("two groups of %d children:\n", children);
    std::printf("fill by turns:   %8.1f ms\n", interleaved);
    std::printf("delete first:    %8.1f ms (the whole group)\n", deleteGroup);
    std::printf("reload branch:   %8.1f ms (the group left, into itself)\n", reloadBranch);
    return 0;
}
