/*
 * Builds the generic string-list operations on a few virtual primitives (Get, Insert, Delete,
 * Clear, GetObject, PutObject), and implements those primitives in a vector-backed list of text
 * and object pairs. Composite operations such as Put, Move, SetText and delimited splitting run
 * their steps inside BeginUpdate and EndUpdate. A TStringList therefore fires OnChanging and
 * OnChange once around the whole change rather than once per step. The update counter lives in
 * TStrings, and TStringList's Changing and Changed check it. A sorted TStringList places each Add
 * by Find's binary search and refuses positional edits; it frees objects it drops only when
 * OwnsObjects is set.
 */
#include "StringLists.h"

#include "Exceptions.h"
#include "Streams.h"
#include "SysUtils.h"

#include <algorithm>
#include <numeric>

namespace {

// Runs Change inside an update of List, ending the update on every path.
void WithinUpdate(TStrings& list, const std::function<void()>& change)
{
    // The catch ends the update before rethrowing; without it a failing change would leave the
    // counter above zero and mute every later notice.
    list.BeginUpdate();
    try {
        change();
    } catch (...) {
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}

bool IsBlank(char c)
{
    // Space and all control characters count as blank; the unsigned cast keeps bytes of 128 and
    // above from reading as negative and passing as blank.
    return static_cast<unsigned char>(c) <= ' ';
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        // "a\r\nb\n" gives "a" and "b": CR LF is skipped as one break, and the loop stops when pos
        // reaches the end, so a final break adds no empty line; "a\n\nb" gives "a", "" and "b".
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return lines;
}

[[noreturn]] void IndexOutOfBounds(int index)
{
    throw EStringListError(Format("List index out of bounds (%d)", index));
}

}

// ---- TStrings ----

void TStrings::Put(int index, const std::string& s)
{
    WithinUpdate(*this, [&] {
        // The object is read before Delete so it can be put back at the same index.
        TObject* object = GetObject(index);
        Delete(index);
        InsertObject(index, s, object);
    });
}

TObject* TStrings::GetObject(int) const
{
    return nullptr;
}

void TStrings::PutObject(int, TObject*)
{
}

int TStrings::Add(const std::string& s)
{
    int index = GetCount();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const std::string& s, TObject* object)
{
    int index = Add(s);
    // Uses the index Add answered, so an Add that places the entry elsewhere still gets the object
    // into the right slot.
    PutObject(index, object);
    return index;
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object)
{
    Insert(index, s);
    PutObject(index, object);
}

void TStrings::AddStrings(const TStrings& strings)
{
    WithinUpdate(*this, [&] {
        for (int i = 0, n = strings.GetCount(); i < n; ++i) AddObject(strings.Get(i), strings.GetObject(i));
    });
}

void TStrings::Exchange(int index1, int index2)
{
    WithinUpdate(*this, [&] {
        // Index1's text and object are saved first because the Put and PutObject for index1
        // overwrite them.
        std::string text = Get(index1);
        TObject* object = GetObject(index1);
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, text);
        PutObject(index2, object);
    });
}

void TStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex) return;
    WithinUpdate(*this, [&] {
        std::string text = Get(curIndex);
        TObject* object = GetObject(curIndex);
        // After Delete the entries above curIndex shift down, so newIndex counts in the shortened
        // list: moving 0 to 2 in [a,b,c] gives [b,c,a].
        Delete(curIndex);
        InsertObject(newIndex, text, object);
    });
}

int TStrings::IndexOf(const std::string& s) const
{
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

int TStrings::IndexOfName(const std::string& name) const
{
    for (int i = 0, n = GetCount(); i < n; ++i) {
        std::string line = Get(i);
        // A line without "=" never matches, even when the whole line equals Name.
        size_t equals = line.find('=');
        if (equals != std::string::npos && CompareStrings(line.substr(0, equals), name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const
{
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

std::string TStrings::GetName(int index) const
{
    std::string line = Get(index);
    size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(0, equals);
}

std::string TStrings::GetValueFromIndex(int index) const
{
    std::string line = Get(index);
    size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

std::string TStrings::GetValue(const std::string& name) const
{
    int index = IndexOfName(name);
    return index < 0 ? std::string() : GetValueFromIndex(index);
}

void TStrings::SetValue(const std::string& name, const std::string& value)
{
    int index = IndexOfName(name);
    // An empty value deletes the named line, a missing name appends Name=Value, and an existing
    // one is replaced through Put, which keeps its object.
    if (value.empty()) {
        if (index >= 0) Delete(index);
    } else if (index < 0) {
        Add(name + "=" + value);
    } else {
        Put(index, name + "=" + value);
    }
}

std::string TStrings::GetText() const
{
    std::string text;
    // The last line gets a break too: ["a","b"] gives "a\r\nb\r\n", which SetText splits back into
    // the same two lines.
    for (int i = 0, n = GetCount(); i < n; ++i) text += Get(i) + "\r\n";
    return text;
}

void TStrings::SetText(const std::string& text)
{
    WithinUpdate(*this, [&] {
        Clear();
        for (const std::string& line : SplitLines(text)) Add(line);
    });
}

std::string TStrings::JoinDelimited(char delimiter, char quote) const
{
    int count = GetCount();
    // Without the two quotes a lone empty element would write nothing, and that text would read
    // back as an empty list; an empty element among others is written as nothing, so ["a",""]
    // gives "a,".
    if (count == 1 && Get(0).empty()) return std::string(2, quote);
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += delimiter;
        std::string element = Get(i);
        // For example, the element `say "hi"` is written as `"say ""hi"""`: it is quoted because
        // it holds a blank and quotes, and each inner quote is doubled.
        bool quoted = std::any_of(element.begin(), element.end(),
                                  [&](char c) { return IsBlank(c) || c == quote || c == delimiter; });
        if (!quoted) {
            text += element;
            continue;
        }
        text += quote;
        for (char c : element) {
            if (c == quote) text += quote;
            text += c;
        }
        text += quote;
    }
    return text;
}

void TStrings::SplitDelimited(const std::string& text, char delimiter, char quote)
{
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
    };
    auto quotedElement = [&] {
        std::string element;
        // Starts on the opening quote; a doubled quote adds one quote, a single one closes the
        // element, and without a closing quote the element runs to the end of the text.
        for (++pos; pos < text.size(); ++pos) {
            if (text[pos] != quote) {
                element += text[pos];
            } else if (pos + 1 < text.size() && text[pos + 1] == quote) {
                element += quote;
                ++pos;
            } else {
                ++pos;
                break;
            }
        }
        return element;
    };
    auto plainElement = [&] {
        size_t start = pos;
        while (pos < text.size() && (StrictDelimiter || !IsBlank(text[pos])) && text[pos] != delimiter) ++pos;
        size_t end = pos;
        while (end > start && IsBlank(text[end - 1])) --end;
        return text.substr(start, end - start);
    };
    WithinUpdate(*this, [&] {
        Clear();
        skipBlanks();
        while (pos < text.size()) {
            // With ',' and no StrictDelimiter, "a b,c" gives [a,b,c], since the blank ends "a" and
            // "b" starts a new element; with StrictDelimiter it gives ["a b","c"].
            Add(text[pos] == quote ? quotedElement() : plainElement());
            skipBlanks();
            if (pos < text.size() && text[pos] == delimiter) {
                // A delimiter at the very end closes one more, empty element.
                if (pos + 1 == text.size()) Add(std::string());
                ++pos;
                skipBlanks();
            }
        }
    });
}

std::string TStrings::GetCommaText() const
{
    return JoinDelimited(',', '"');
}

void TStrings::SetCommaText(const std::string& text)
{
    SplitDelimited(text, ',', '"');
}

std::string TStrings::GetDelimitedText() const
{
    return JoinDelimited(Delimiter, QuoteChar);
}

void TStrings::SetDelimitedText(const std::string& text)
{
    SplitDelimited(text, Delimiter, QuoteChar);
}

void TStrings::LoadFromStream(TStream& stream)
{
    // Reads from the current position to the end; the max with zero makes a position past the end
    // read nothing.
    std::string text(static_cast<size_t>(std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0)), '\0');
    stream.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
    SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const
{
    std::string text = GetText();
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TStrings::SaveToFile(const std::string& fileName) const
{
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

void TStrings::BeginUpdate()
{
    // SetUpdateState is told only on the 0 to 1 and 1 to 0 transitions; an EndUpdate without a
    // matching BeginUpdate leaves the count at zero.
    if (updateCount_ == 0) SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate()
{
    if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

void TStrings::Assign(const TPersistent* source)
{
    const TStrings* strings = dynamic_cast<const TStrings*>(source);
    if (!strings) {
        TPersistent::Assign(source);
        return;
    }
    // Assigning a list to itself returns early because Clear would empty the source before it is
    // copied; objects are shared as pointers.
    if (strings == this) return;
    WithinUpdate(*this, [&] {
        Clear();
        AddStrings(*strings);
    });
}

void TStrings::SetUpdateState(bool)
{
}

int TStrings::CompareStrings(const std::string& s1, const std::string& s2) const
{
    return AnsiCompareText(s1, s2);
}

// ---- TStringList ----

TStringList::~TStringList()
{
    // Releases each held object, which deletes it only with OwnsObjects.
    for (Item& item : items_) ReleaseObject(item.object);
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= GetCount()) IndexOutOfBounds(index);
}

void TStringList::CheckUnsorted() const
{
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
}

void TStringList::ReleaseObject(TObject* object) const
{
    if (OwnsObjects) delete object;
}

std::string TStringList::Get(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].text;
}

void TStringList::Put(int index, const std::string& s)
{
    CheckUnsorted();
    CheckIndex(index);
    Changing();
    // Replaces only the text; the object stays in place.
    items_[static_cast<size_t>(index)].text = s;
    Changed();
}

TObject* TStringList::GetObject(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject* object)
{
    CheckIndex(index);
    Changing();
    TObject* old = items_[static_cast<size_t>(index)].object;
    items_[static_cast<size_t>(index)].object = object;
    // Putting back the same object leaves it alive.
    if (old != object) ReleaseObject(old);
    Changed();
}

void TStringList::InsertItem(int index, const std::string& s, TObject* object)
{
    Changing();
    // No index check here; Insert and AddObject supply a valid index.
    items_.insert(items_.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Insert(int index, const std::string& s)
{
    CheckUnsorted();
    // index equal to the count is allowed and appends.
    if (index < 0 || index > GetCount()) IndexOutOfBounds(index);
    InsertItem(index, s, nullptr);
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    // The object is released only after its item is erased.
    TObject* object = items_[static_cast<size_t>(index)].object;
    items_.erase(items_.begin() + index);
    ReleaseObject(object);
    Changed();
}

void TStringList::Clear()
{
    // Clearing an empty list fires no notices.
    if (items_.empty()) return;
    Changing();
    std::vector<Item> dropped;
    // The items are swapped out first, so the list is already empty when their objects are
    // released.
    dropped.swap(items_);
    for (Item& item : dropped) ReleaseObject(item.object);
    Changed();
}

int TStringList::Add(const std::string& s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const std::string& s, TObject* object)
{
    int index = GetCount();
    // Unsorted lists append at the count; sorted ones insert at Find's index, before any equal
    // entries, so with dupAccept an equal string goes in front of its twins. Adding "b" to sorted
    // [a,c] inserts at 1.
    if (sorted_ && Find(s, index)) {
        if (Duplicates == dupIgnore) return index;
        if (Duplicates == dupError) throw EStringListError("String list does not allow duplicates");
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    // Swaps text and object together with one pair of notices.
    std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
    Changed();
}

void TStringList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex) return;
    CheckUnsorted();
    CheckIndex(curIndex);
    // newIndex must name an existing entry and counts in the list after removal, as in the base
    // Move.
    CheckIndex(newIndex);
    Changing();
    Item item = std::move(items_[static_cast<size_t>(curIndex)]);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
    Changed();
}

int TStringList::IndexOf(const std::string& s) const
{
    if (!sorted_) return TStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

bool TStringList::Find(const std::string& s, int& index) const
{
    int low = 0, high = GetCount() - 1;
    bool found = false;
    while (low <= high) {
        int middle = (low + high) / 2;
        // An equal entry also moves high left, so the search ends on the first equal one: in
        // [a,b,b,c] looking for "b" gives index 1 and true; in [a,c] looking for "b" gives index 1
        // and false.
        int order = CompareStrings(items_[static_cast<size_t>(middle)].text, s);
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            found = found || order == 0;
        }
    }
    index = low;
    return found;
}

void TStringList::SortItems(const TStringListSortCompare& compare)
{
    Changing();
    // The comparer sees the list unchanged; the new order is applied at the end.
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    // The comparer gets indexes into the unchanged items_; stable_sort keeps equal entries in
    // their old order, and the items are moved into place only afterwards.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    for (int i : order) sorted.push_back(std::move(items_[static_cast<size_t>(i)]));
    items_.swap(sorted);
    Changed();
}

void TStringList::SortByStrings()
{
    SortItems([this](TStringList&, int index1, int index2) {
        return CompareStrings(items_[static_cast<size_t>(index1)].text, items_[static_cast<size_t>(index2)].text);
    });
}

void TStringList::Sort()
{
    // A sorted list is already in order, and fewer than two entries need no sorting.
    if (!sorted_ && GetCount() > 1) SortByStrings();
}

void TStringList::CustomSort(const TStringListSortCompare& compare)
{
    if (!sorted_ && GetCount() > 1) SortItems(compare);
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted == sorted_) return;
    // Sort runs before sorted_ is set because Sort skips lists that are already marked sorted;
    // turning sorting off keeps the current order.
    if (sorted) Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == caseSensitive_) return;
    caseSensitive_ = caseSensitive;
    // A new comparison can change the order, so a sorted list is re-sorted to keep Find correct.
    if (sorted_) SortByStrings();
}

void TStringList::SetUpdateState(bool updating)
{
    // BeginUpdate calls this before raising the count and EndUpdate after lowering it to zero, so
    // both notices pass the zero check in Changing and Changed: one pair is fired per outermost
    // update.
    if (updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(const std::string& s1, const std::string& s2) const
{
    return caseSensitive_ ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

void TStringList::Changing()
{
    // Suppressed while any update is open; SetUpdateState sends the notice at the update's start
    // and end instead.
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}
