#pragma once
// A tree of items held in memory as the tree's stream holds them: what a
// reader builds and a writer writes back, without the tree control.
#include "GtTreeData.h"

#include <memory>
#include <vector>

namespace tvmtest {

struct TItemNode : TGtItemTarget {
    TGtItemData Data;
    std::vector<std::unique_ptr<TItemNode>> Children;

    void Take(const TGtItemData& data) override { Data = data; }
    void TakeStyle(int, const TGtCellStyleData& style) override { Data.Styles.push_back(style); }
    // The stream of a tree without the user's handlers holds no custom
    // styles: there is nothing to read.
    void ReadCustomStyle(int) override {}
    void Loaded() override {}
    TGtItemTarget& AddChild() override
    {
        Children.push_back(std::make_unique<TItemNode>());
        return *Children.back();
    }

    void Write(TGtByteSink& sink) const
    {
        WriteItemRecord(sink, Data);
        if (Data.UseStyles) {
            WriteByte(sink, 0);
            WriteCellStyle(sink, Data.Styles.empty() ? TGtCellStyleData{} : Data.Styles[0]);
            WriteInt32(sink, Data.Styles.empty() ? 0 : static_cast<int32_t>(Data.Styles.size() - 1));
            for (size_t i = 1; i < Data.Styles.size(); ++i) WriteCellStyle(sink, Data.Styles[i]);
        }
        WriteInt32(sink, static_cast<int32_t>(Children.size()));
        for (const auto& child : Children) child->Write(sink);
    }

    bool operator==(const TItemNode& other) const
    {
        if (!(Data == other.Data) || Children.size() != other.Children.size()) return false;
        for (size_t i = 0; i < Children.size(); ++i)
            if (!(*Children[i] == *other.Children[i])) return false;
        return true;
    }
};

}
