// An item with its subtree in the tree's item stream.
#include "GtTreeItem.h"

#include "GtStreamBytes.h"
#include "GtTree.h"
#include "GtTreeItems.h"

TGtItemData TGtTreeItem::StreamData() const
{
    TGtItemData d;
    d.Text = text_;
    d.Hint = Hint;
    d.State = state_;
    // The four image slots go out in the order 0 to 3, and TakeStreamData reads them back into the
    // same slots.
    d.ImageIndex = images_[0];
    d.StateImageIndex = images_[1];
    d.ImageIndex2 = images_[2];
    d.StateImageIndex2 = images_[3];
    d.ForceButtons = forceButtons_;
    d.Color = color_;
    d.RowBkColor = rowBkColor_;
    d.BkColor = bkColor_;
    d.ParentColors = parentColors_;
    d.ParentStyle = parentStyle_;
    d.CheckBoxEnabled = checkBoxEnabled_;
    d.CheckBoxState = static_cast<uint8_t>(checkBoxState_);
    d.ShowCheckBox = showCheckBox_;
    d.CheckBoxType = static_cast<uint8_t>(checkBoxType_);
    d.Enabled = enabled_;
    d.Hidden = hidden_;
    d.UseBkColor = useBkColor_;
    // The column texts are written in order, without the main text, which travels as Text.
    for (int i = 0; i < columnText_.GetCount(); ++i) d.ColumnText.push_back(columnText_.Get(i));
    d.UseStyles = useStyles_;
    return d;
}

void TGtTreeItem::TakeStreamData(const TGtItemData& d)
{
    text_ = d.Text;
    // A rejected hint leaves the item's current hint in place.
    if (!d.HintRejected) Hint = d.Hint;
    // The focused and selected bits come from the item as it is now and are combined with the
    // streamed state.
    state_ = static_cast<uint16_t>((state_ & (kGtStateFocused | kGtStateSelected)) | d.State);
    images_[0] = d.ImageIndex;
    images_[1] = d.StateImageIndex;
    images_[2] = d.ImageIndex2;
    images_[3] = d.StateImageIndex2;
    forceButtons_ = d.ForceButtons;
    color_ = static_cast<TColor>(d.Color);
    rowBkColor_ = static_cast<TColor>(d.RowBkColor);
    bkColor_ = static_cast<TColor>(d.BkColor);
    parentColors_ = d.ParentColors;
    parentStyle_ = d.ParentStyle;
    checkBoxEnabled_ = d.CheckBoxEnabled;
    checkBoxState_ = static_cast<TCheckBoxState>(d.CheckBoxState);
    showCheckBox_ = d.ShowCheckBox;
    checkBoxType_ = static_cast<TGtCheckBoxType>(d.CheckBoxType);
    enabled_ = d.Enabled;
    // Hidden goes through SetHidden rather than a plain assignment to the field.
    SetHidden(d.Hidden);
    useBkColor_ = d.UseBkColor;
    // The streamed column texts are appended after any the item already holds.
    for (const std::string& text : d.ColumnText) columnText_.Add(text);
    useStyles_ = d.UseStyles;
    // An item without styles keeps none of its column styles.
    if (!useStyles_) styles_.clear();
}

// Builds the items a stream holds, under the item it starts with.
class TGtItemBuilder : public TGtItemTarget {
public:
    TGtItemBuilder(TGtTreeItem& item, TStream& stream) : item_(item), stream_(stream) {}

    void Take(const TGtItemData& data) override { item_.TakeStreamData(data); }
    void TakeStyle(int index, const TGtCellStyleData& style) override
    {
        // Style 0 is the main style; each later index adds a new style. A rejected font name keeps
        // the name the style had before.
        TGtCellStyleData& data = Style(index)->Data;
        const std::string name = data.FontName;
        data = style;
        if (style.FontNameRejected) data.FontName = name;
        data.FontNameRejected = false;
    }
    void ReadCustomStyle(int index) override
    {
        TGtCellStyle* style = Style(index);
        TCustomGtTree& tree = *item_.Tree();
        // A custom style is read only by the tree's handler; with no handler set, nothing is read
        // for it.
        if (tree.OnCellStyleLoad) tree.OnCellStyleLoad(&item_, stream_, style);
    }
    void Loaded() override { item_.Tree()->DoItemLoad(&item_, stream_); }
    TGtItemTarget& AddChild() override
    {
        // The child is appended under this item and gets a builder of its own; child_ holds only
        // the most recent one.
        child_ = std::make_unique<TGtItemBuilder>(*item_.Owner()->AppendItem(&item_), stream_);
        return *child_;
    }

private:
    TGtCellStyle* Style(int index) { return index == 0 ? item_.MainStyle() : item_.AddStyle(); }

    TGtTreeItem& item_;
    TStream& stream_;
    std::unique_ptr<TGtItemBuilder> child_;
};

void TGtTreeItem::ReadData(TStream& stream)
{
    TGtStreamSource source(stream);
    TGtItemBuilder builder(*this, stream);
    ReadTreeItem(source, builder);
}

void TGtTreeItem::WriteData(TStream& stream)
{
    TGtStreamSink sink(stream);
    WriteItemRecord(sink, StreamData());
    // The style block comes in this order: a byte that tells the reader whether the handler or
    // standard style records follow, the main style, the count of styles, and then each style.
    if (useStyles_) {
        const auto& custom = tree_->OnCellStyleSave;
        WriteByte(sink, custom ? 1 : 0);
        auto write = [&](TGtCellStyle* style) {
            if (custom)
                custom(this, stream, style);
            else
                WriteCellStyle(sink, style->Data);
        };
        write(&mainStyle_);
        WriteInt32(sink, StylesCount());
        for (const auto& style : styles_) write(style.get());
    }
    tree_->DoItemSave(this, stream);
    // The child count comes after the item's save handler and before the children, each written
    // out with its whole subtree.
    WriteInt32(sink, Count());
    for (int i = 0; i < Count(); ++i) Children(i)->WriteData(stream);
}
