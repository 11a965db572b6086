/*
 * Keeps cairo image surfaces of drawn shapes in a list of least recently used pictures, found
 * through a hash set of list positions. Visit adds the bytes of every picture asked for to a
 * running count; a hit moves to the front and learns through Worth whether it came back within the
 * budget; a miss adds an undrawn entry, or takes over the oldest entry once MaxPictureKeys are
 * held. After the caller draws an image into the entry, Keep counts its bytes and drops the oldest
 * pictures until they fit. LetGo is the one place images are destroyed and their bytes uncounted.
 */
#include "ShapeCache.h"

#include <cairo.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace tvmplayer {
namespace {

size_t Mix(size_t seed, size_t value)
{
    // Folds value into seed; each field in turn goes through this, so the order of fields matters.
    return seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

size_t PictureBytes(const ShapePicture& picture)
{
    // An undrawn picture takes no bytes, so entries without images are dropped from the list
    // without changing bytes_.
    return picture.Image ? static_cast<size_t>(cairo_image_surface_get_stride(picture.Image))
                               * static_cast<size_t>(cairo_image_surface_get_height(picture.Image))
                         : 0;
}

}

bool PictureKey::operator==(const PictureKey& other) const
{
    // Matrix and colour values compare exactly: a translation differing by a fraction of a pixel
    // is another key.
    return Shape == other.Shape && Masking == other.Masking && Quality == other.Quality && Bitmaps == other.Bitmaps
           && std::equal(Colours.Mul, Colours.Mul + 4, other.Colours.Mul)
           && std::equal(Colours.Add, Colours.Add + 4, other.Colours.Add) && Placement.A == other.Placement.A
           && Placement.B == other.Placement.B && Placement.C == other.Placement.C && Placement.D == other.Placement.D
           && Placement.Tx == other.Placement.Tx && Placement.Ty == other.Placement.Ty;
}

size_t PictureKeyHash::operator()(const PictureKey& key) const
{
    std::hash<double> real;
    size_t hash = Mix(Mix(std::hash<uint64_t>()(key.Shape), key.Masking), static_cast<size_t>(key.Quality));
    for (uint64_t bitmap : key.Bitmaps) hash = Mix(hash, std::hash<uint64_t>()(bitmap));
    for (int i = 0; i < 4; ++i) hash = Mix(Mix(hash, real(key.Colours.Mul[i])), real(key.Colours.Add[i]));
    const Matrix& m = key.Placement;
    for (double value : {m.A, m.B, m.C, m.D, m.Tx, m.Ty}) hash = Mix(hash, real(value));
    return hash;
}

ShapeCache::~ShapeCache()
{
    Clear();
}

void ShapeCache::DrawingSize(int width, int height)
{
    // In 64 bits: a large drawing's sixteen times over would overflow 32.
    const uint64_t drawing = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * 4 * PictureBudgetDrawings;
    budget_ = std::max(budget_, static_cast<size_t>(std::min<uint64_t>(drawing, MaxPictureBytes)));
}

ShapePicture& ShapeCache::Visit(const PictureKey& key, size_t bytes)
{
    // Counted before the lookup, so this visit's own bytes are in the distance. With budget 100, a
    // last visit at 40 and visited_ at 110 plus 20, 130 - 40 = 90: worth a picture.
    visited_ += bytes;
    auto found = index_.find(key);
    if (found != index_.end()) {
        used_.splice(used_.begin(), used_, *found);
        ShapePicture& picture = (*found)->second;
        // Had the key's picture been drawn last time, would all the pictures
        // visited since have left it in place?
        picture.Worth = visited_ - picture.LastVisit <= budget_;
        picture.LastVisit = visited_;
        return picture;
    }
    // At the key limit the oldest entry is taken over rather than the list growing.
    if (index_.size() >= MaxPictureKeys)
        return ReuseOldest(key);
    used_.emplace_front(key, ShapePicture{.LastVisit = visited_});
    index_.insert(used_.begin());
    return used_.front().second;
}

ShapePicture& ShapeCache::ReuseOldest(const PictureKey& key)
{
    const Place oldest = std::prev(used_.end());
    // Out of the index while its key, and so its hash, changes.
    auto entry = index_.extract(oldest);
    LetGo(oldest->second);
    oldest->first = key;
    oldest->second = ShapePicture{.LastVisit = visited_};
    used_.splice(used_.begin(), used_, oldest);
    index_.insert(std::move(entry));
    return oldest->second;
}

void ShapeCache::Keep(ShapePicture& picture)
{
    bytes_ += PictureBytes(picture);
    // The picture just drawn is the most recent: it stays.
    while (bytes_ > budget_ && used_.size() > 1) DropOldest();
}

void ShapeCache::Clear()
{
    while (!used_.empty()) DropOldest();
}

void ShapeCache::DropOldest()
{
    LetGo(used_.back().second);
    // The transparent hash finds the entry by its place's key, which is the one the set stored.
    index_.erase(std::prev(used_.end()));
    used_.pop_back();
}

void ShapeCache::LetGo(ShapePicture& picture)
{
    if (!picture.Image)
        return;
    bytes_ -= PictureBytes(picture);
    cairo_surface_destroy(std::exchange(picture.Image, nullptr));
}

}
