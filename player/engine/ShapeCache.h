#pragma once
// Pictures of shapes kept from frame to frame. A shape drawn again with the
// same matrix but for whole pixels of translation, the same colours and the
// same bitmaps is copied from its picture instead of filled again: moving
// shapes then cost one blended copy each, whatever their gradients and
// bitmaps. A picture is drawn the second time its key comes, so that a
// shape seen once (a tween's step) costs nothing more, and only when it
// came back soon enough to be kept until it comes again: shapes that turn
// through more pictures than the cache holds would otherwise each push out
// a picture before it was ever used, and cost a picture every frame.
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_set>
#include <vector>

#include "Records.h"
#include "Surface.h"

struct _cairo_surface;

namespace tvmplayer {

// All a shape's picture depends on.
struct PictureKey {
    uint64_t Shape = 0;
    ColourTransform Colours;
    bool Masking = false;
    std::vector<uint64_t> Bitmaps;  // of its bitmap fills, 0 for one missing
    // The matrix to the surface without its whole pixels of translation.
    Matrix Placement;
    RenderQuality Quality = RenderQuality::High;

    bool operator==(const PictureKey& other) const;
};

struct PictureKeyHash {
    size_t operator()(const PictureKey& key) const;
};

struct ShapePicture {
    _cairo_surface* Image = nullptr;  // null until drawn
    // Its top left pixel, from the whole pixels of the shape's translation.
    int X = 0, Y = 0;
    // Whether the key came back soon enough for a picture to pay: set by
    // each visit.
    bool Worth = false;
    // The cache's count of bytes visited at the key's last visit.
    uint64_t LastVisit = 0;
};

// Pictures kept, in bytes: as many as would cover the largest drawing made
// this many times over, within the most kept whatever its size; and keys
// remembered. The least recently used go first.
inline constexpr int PictureBudgetDrawings = 16;
inline constexpr size_t MaxPictureBytes = 64u << 20;
inline constexpr size_t MaxPictureKeys = 8192;
// A larger picture is not kept: the shape is drawn straight.
inline constexpr int MaxPicturePixels = 1 << 20;

class ShapeCache {
public:
    ShapeCache() = default;
    ~ShapeCache();
    ShapeCache(const ShapeCache&) = delete;
    ShapeCache& operator=(const ShapeCache&) = delete;

    // A drawing of width by height pixels is to be made. A host may draw
    // the same frames at two sizes by turns (its window's and its grabs'):
    // the budget is the largest drawing's, so that neither pushes out the
    // other's pictures.
    void DrawingSize(int width, int height);
    // The picture of key, remembered from now on if it was not: valid until
    // the next call. bytes: what its picture takes, drawn or not.
    ShapePicture& Visit(const PictureKey& key, size_t bytes);
    // The picture Visit last gave now holds an image: older ones go while
    // they take more than the budget.
    void Keep(ShapePicture& picture);
    void Clear();

private:
    using Entry = std::pair<PictureKey, ShapePicture>;
    using Place = std::list<Entry>::iterator;
    // The index holds places in the list, found by their keys: a key is
    // kept once, and a place and its index entry are taken over, memory and
    // all, by the key that pushes theirs out. Shapes that turn bring a new
    // key each frame for every one of them.
    struct PlaceHash : PictureKeyHash {
        using is_transparent = void;
        using PictureKeyHash::operator();
        size_t operator()(Place place) const { return (*this)(place->first); }
    };
    struct PlaceEqual {
        using is_transparent = void;
        static const PictureKey& Key(const PictureKey& key) { return key; }
        static const PictureKey& Key(Place place) { return place->first; }
        template <typename TA, typename TB>
        bool operator()(const TA& a, const TB& b) const
        {
            return Key(a) == Key(b);
        }
    };
    void DropOldest();
    // Destroys the picture's image, if drawn.
    void LetGo(ShapePicture& picture);
    // Lets the oldest picture go, and gives its place, most recent now, to key.
    ShapePicture& ReuseOldest(const PictureKey& key);

    std::list<Entry> used_;  // most recent first
    std::unordered_set<Place, PlaceHash, PlaceEqual> index_;
    size_t bytes_ = 0;
    size_t budget_ = 0;
    // The bytes of every picture visited so far, drawn or not: how far
    // apart two visits of a key are.
    uint64_t visited_ = 0;
};

}
