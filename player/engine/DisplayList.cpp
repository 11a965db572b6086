/*
 * Keeps each timeline's display list in step with its frames and with the scripts. Goto moves
 * forward by applying each frame's PlaceObject and RemoveObject tags through Apply and Place.
 * Going back runs Rebuild, which replays from frame 0 with Quiet set and keeps objects that did
 * not change. Placing a sprite starts a child DisplayList, so a tree of lists shares one
 * SpriteCount. That count bounds live lists and objects and collects the StageEvents (frame
 * actions, load, unload) that scripts run later. ClipLinks tie sprites and fields to their scripts
 * and parents, and the Cover helpers walk the tree to measure bounds in twips.
 */
#include "DisplayList.h"

#include <algorithm>
#include <cctype>

namespace tvmplayer {
namespace {

enum : uint16_t {
    TagPlaceObject = 4,
    TagRemoveObject = 5,
    TagPlaceObject2 = 26,
    TagRemoveObject2 = 28,
    TagPlaceObject3 = 70,
};

enum PlaceFlags : uint8_t {
    PlaceMove = 0x01,
    PlaceCharacter = 0x02,
    PlaceMatrix = 0x04,
    PlaceColours = 0x08,
    PlaceRatio = 0x10,
    PlaceName = 0x20,
    PlaceClipDepth = 0x40,
    PlaceClipActions = 0x80,
};

enum PlaceFlags3 : uint8_t {
    PlaceFilters = 0x01,
    PlaceBlendMode = 0x02,
    PlaceClassName = 0x08,
    PlaceCacheAsBitmap = 0x04,
    PlaceImage = 0x10,
    PlaceVisible = 0x20,
    PlaceBackground = 0x40,
};

// When this bit is set in a handler's events, the handler holds one byte before its actions, and
// the size counts that byte.
constexpr uint32_t ClipKeyPress = 0x20000;

// What a placement sets, carried over to an object that stays where it was.
void TakePlacement(PlacedObject& to, const PlacedObject& from)
{
    // A clip a script has moved keeps its matrix and colours. The rest of the placement still
    // follows the timeline.
    if (!to.Scripted) {
        to.Transform = from.Transform;
        to.Colours = from.Colours;
    }
    to.Ratio = from.Ratio;
    to.ClipDepth = from.ClipDepth;
    to.Filters = from.Filters;
    to.Blend = from.Blend;
    to.OpaqueBackground = from.OpaqueBackground;
    to.CacheAsBitmap = from.CacheAsBitmap;
}

void Cover(std::optional<Box>& box, Point p)
{
    // An empty box becomes the single point p, so the first point covered sets all four sides.
    if (!box) {
        box = Box{p.X, p.Y, p.X, p.Y};
        return;
    }
    box->XMin = std::min(box->XMin, p.X), box->XMax = std::max(box->XMax, p.X);
    box->YMin = std::min(box->YMin, p.Y), box->YMax = std::max(box->YMax, p.Y);
}

void CoverRectangle(std::optional<Box>& box, double x0, double y0, double x1, double y1, const Matrix& matrix)
{
    // All four corners are transformed because a rotating matrix can put any corner at the
    // extreme. For example, a 0..10 square rotated 45 degrees spans about -7.07..7.07 in x.
    for (Point p : {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}}) Cover(box, matrix.Apply(p));
}

// The edges, and as far as half its width about each point of an edge
// that a line strokes.
void CoverEdges(std::optional<Box>& box, const ShapeRecords& records, const Matrix& matrix)
{
    for (const Edge& edge : records.Edges) {
        // Line indices count from 1, and 0 means no line. An index past the style list counts as
        // unstroked. A 40-twip line widens each point by 20 twips on every side.
        double half = edge.Line && edge.Line <= records.Lines.size() ? records.Lines[edge.Line - 1].Width / 2 : 0;
        // The control point is covered as well, because a quadratic curve lies within the hull of
        // its three points.
        for (Point p : {edge.From, edge.Control, edge.To})
            CoverRectangle(box, p.X - half, p.Y - half, p.X + half, p.Y + half, matrix);
    }
}

// filterScale: the units of the space covered to the stage pixel, where
// filters widen what they filter; 0 leaves filters out.
void CoverObject(std::optional<Box>& box, const Dictionary& characters, const PlacedObject& object,
                 const Matrix& parent, int nesting, double filterScale);

// What object draws, its own matrix in matrix already.
void CoverContent(std::optional<Box>& box, const Dictionary& characters, const PlacedObject& object,
                  const Matrix& matrix, int nesting, double filterScale)
{
    // Objects with no character, such as clips made by scripts, look nothing up, because 0 is
    // itself a usable id.
    const Character* character = object.HasCharacter ? characters.Find(object.Id) : nullptr;
    if (const Shape* shape = character ? std::get_if<Shape>(character) : nullptr)
        CoverEdges(box, shape->Records, matrix);
    else if (const MorphShape* morph = character ? std::get_if<MorphShape>(character) : nullptr)
        CoverEdges(box, MorphAt(*morph, object.Ratio / 65535.0), matrix);
    const SharedEditText* defined = character ? std::get_if<SharedEditText>(character) : nullptr;
    // The object's own field, which a script may have made or changed, comes before the
    // definition's.
    const EditText* field = object.Field ? object.Field.get() : defined ? defined->get() : nullptr;
    if (field)
        CoverRectangle(box, field->XMin, field->YMin, field->XMax, field->YMax, matrix);
    if (object.Drawing)
        CoverEdges(box, *object.Drawing, matrix);
    // Each bitmap pixel is 20 twips, so a 100 by 50 image covers 2000 by 1000 twips in its own
    // space.
    if (object.Image)
        CoverRectangle(box, 0, 0, object.Image->Width * 20.0, object.Image->Height * 20.0, matrix);
    // Each child is measured with its own list's dictionary, which differs from this one for a
    // loaded movie, and one nesting level deeper.
    if (object.Children)
        for (const auto& [depth, child] : object.Children->Objects())
            CoverObject(box, object.Children->Characters(), child, matrix, nesting + 1, filterScale);
}

// What the object covers widened as far as its filters reach.
void CoverFiltered(std::optional<Box>& box, const Dictionary& characters, const PlacedObject& object,
                   const Matrix& matrix, int nesting, double filterScale)
{
    // With no scale or no filters nothing widens, so the content goes straight into box.
    if (filterScale <= 0 || object.Filters.empty())
        return CoverContent(box, characters, object, matrix, nesting, filterScale);
    // The content is measured alone first, so the filter reach widens only this object and not
    // what box already held.
    std::optional<Box> own;
    CoverContent(own, characters, object, matrix, nesting, filterScale);
    // Content that draws nothing stays nothing: filters add no box around it.
    if (!own)
        return;
    // FilterReach gives one distance, which is added on every side. The two extreme corners of the
    // axis-aligned box are enough to cover the widened area.
    double reach = FilterReach(object.Filters, filterScale);
    Cover(box, {own->XMin - reach, own->YMin - reach});
    Cover(box, {own->XMax + reach, own->YMax + reach});
}

void CoverObject(std::optional<Box>& box, const Dictionary& characters, const PlacedObject& object,
                 const Matrix& parent, int nesting, double filterScale)
{
    // Past MaxNesting nothing more is covered. This bounds the recursion when sprites place
    // themselves.
    if (nesting <= MaxNesting)
        CoverFiltered(box, characters, object, parent.Then(object.Transform), nesting, filterScale);
}

}

EditText* OwnField(PlacedObject& object)
{
    if (!object.Field)
        return nullptr;
    // Shared with the definition or other instances: copied before it changes.
    // Every field is made as a changeable one, so the copy may be changed.
    if (object.Field.use_count() > 1)
        object.Field = std::make_shared<EditText>(*object.Field);
    return const_cast<EditText*>(object.Field.get());
}

std::optional<Box> ObjectBounds(const Dictionary& characters, const PlacedObject& object)
{
    std::optional<Box> box;
    // With identity as parent, CoverObject still applies the object's own Transform, so the box
    // lands in the parent's space. A filterScale of 0 leaves filters out.
    CoverObject(box, characters, object, Matrix(), 0, 0);
    return box;
}

Box Transformed(const Box& box, const Matrix& matrix)
{
    std::optional<Box> moved;
    CoverRectangle(moved, box.XMin, box.YMin, box.XMax, box.YMax, matrix);
    // Four corners are always covered, so moved is never empty here.
    return *moved;
}

std::optional<Box> ContentBounds(const Dictionary& characters, const PlacedObject& object)
{
    std::optional<Box> box;
    // CoverContent skips the object's own Transform, so the box is in the object's own space.
    CoverContent(box, characters, object, Matrix(), 0, 0);
    return box;
}

std::optional<Box> DrawnBounds(const Dictionary& characters, const PlacedObject& object, const Matrix& matrix,
                               double pixelScale)
{
    std::optional<Box> box;
    // CoverFiltered applies no Transform of its own, so matrix must already carry the object into
    // surface space.
    CoverFiltered(box, characters, object, matrix, 0, pixelScale);
    return box;
}

Matrix StageMatrix(const ClipLink& link, bool own)
{
    // What a clip holds lies moved by its scroll rectangle's offset.
    auto holding = [](const PlacedObject& object) {
        // What a scrolled clip holds shifts by minus the rectangle's top left. For example, with a
        // scroll rectangle starting at 100,50, content at 100,50 lands at the clip's origin.
        return object.ScrollRect ? object.Transform.Then(Matrix::Translate(-object.ScrollRect->XMin, -object.ScrollRect->YMin))
                                 : object.Transform;
    };
    // When own is false, the walk starts from identity, leaving out the object's own matrix and
    // scroll offset.
    Matrix matrix = own && link.Object ? holding(*link.Object) : Matrix();
    std::shared_ptr<ClipLink> parent = link.Parent.lock();
    // Each parent's matrix applies after those below it. The walk ends at a parent whose object is
    // gone, and the counter stops it after MaxNesting + 2 parents.
    for (int i = 0; parent && parent->Object && i <= MaxNesting + 1; ++i, parent = parent->Parent.lock())
        matrix = holding(*parent->Object).Then(matrix);
    return matrix;
}

std::shared_ptr<const Movie> LoadedSource(const ClipLink& link)
{
    // The clip's own loaded movie comes first, then the nearest ancestor's, within the same bound
    // as StageMatrix.
    if (link.Object && link.Object->Loaded)
        return link.Object->Loaded;
    std::shared_ptr<ClipLink> parent = link.Parent.lock();
    for (int i = 0; parent && parent->Object && i <= MaxNesting + 1; ++i, parent = parent->Parent.lock())
        if (parent->Object->Loaded)
            return parent->Object->Loaded;
    return nullptr;
}

PlacedObject::~PlacedObject()
{
    // Clears the back pointer so that a script still holding the link sees null instead of this
    // object.
    if (Link)
        Link->Object = nullptr;
}

std::vector<ClipAction> ReadClipActions(SwfReader& body, uint8_t version)
{
    // From version 6 on, event flags are 32 bits; before that they are 16.
    auto flags = [&]() -> uint32_t { return version >= 6 ? body.U32() : body.U16(); };
    std::vector<ClipAction> actions;
    // The events of all handlers together come first. Handlers cut short
    // leave out only themselves.
    try {
        // The leading U16 and the combined flags are skipped, because each handler carries its own
        // flags.
        body.U16();
        flags();
        while (body.Remaining() > 0) {
            uint32_t events = flags();
            // A zero flags word ends the list.
            if (events == 0)
                break;
            uint32_t size = body.U32();
            if (events & ClipKeyPress) {
                body.U8();
                size = size > 0 ? size - 1 : 0;
            }
            // A size past the tag's end is cut to what remains, so that handler keeps shortened
            // actions instead of failing.
            std::span<const uint8_t> code = body.Bytes(std::min<size_t>(size, body.Remaining()));
            actions.push_back({events, {code.begin(), code.end()}});
        }
    } catch (const SwfFormatError&) {
    }
    return actions;
}

std::unique_ptr<DisplayList> StartSprite(const Dictionary& characters, std::span<const Frame> frames, int nesting,
                                         SpriteCount& count, std::shared_ptr<ClipLink> owner,
                                         std::shared_ptr<const SoundStream> stream)
{
    // Deeper than MaxNesting, or with MaxLiveSprites lists alive, no list is made and the sprite
    // shows nothing.
    if (nesting > MaxNesting || count.Live >= MaxLiveSprites)
        return nullptr;
    auto list = std::make_unique<DisplayList>(characters, frames, frames.size(), nesting, count, std::move(owner),
                                              std::move(stream));
    // Its first frame is news of its placement, told by whoever placed it.
    bool quiet = count.Quiet;
    count.Quiet = true;
    list->Goto(0);
    // Quiet is restored rather than cleared, so a sprite started during a quiet Rebuild stays
    // quiet.
    count.Quiet = quiet;
    return list;
}

void CollectLinks(const DisplayList& list, std::vector<std::shared_ptr<ClipLink>>& links, size_t max, bool fields)
{
    for (const auto& [depth, object] : list.Objects()) {
        // The limit is checked before each object, and children are walked right after their
        // parent.
        if (links.size() >= max)
            return;
        // When fields are not wanted, objects holding a field are skipped, but their children are
        // still walked.
        if (object.Link && (fields || !object.Field))
            links.push_back(object.Link);
        if (object.Children)
            CollectLinks(*object.Children, links, max, fields);
    }
}

// serial_ takes the stage's count after incrementing it, so the first list is 1. own_ gets at
// least one frame even when frameCount is 0.
DisplayList::DisplayList(const Dictionary& characters, std::span<const Frame> frames, size_t frameCount,
                         int nesting, SpriteCount& count, std::shared_ptr<ClipLink> owner,
                         std::shared_ptr<const SoundStream> stream)
    : characters_(characters), frames_(frames), frameCount_(frameCount), nesting_(nesting), count_(count),
      owner_(std::move(owner)), stream_(std::move(stream)), serial_(++count.Instances),
      own_(std::max<size_t>(frameCount_, 1))
{
    // Each list counts toward MaxLiveSprites for as long as it lives.
    ++count_.Live;
}

DisplayList::~DisplayList()
{
    // The objects it still holds leave the stage's count without unload news, unlike Erase. Their
    // children's lists count themselves down as they are destroyed.
    count_.Objects -= objects_.size();
    --count_.Live;
}

void DisplayList::Unloaded(const PlacedObject& object)
{
    if (!count_.Events || count_.Quiet || !object.Link)
        return;
    // Only a clip the scripts know may have an onUnload of theirs.
    bool handled = object.Link->Script != nullptr;
    if (object.ClipActions)
        for (const ClipAction& action : *object.ClipActions) handled = handled || (action.Events & ClipUnload);
    if (handled)
        count_.Events->push_back({object.Link, 0, ClipUnload, object.ClipActions});
}

void DisplayList::Erase(ObjectMap::iterator at)
{
    // Unloaded must read the object before erase destroys it.
    Unloaded(at->second);
    objects_.erase(at);
    --count_.Objects;
}

PlacedObject& DisplayList::Fresh(int32_t depth)
{
    // Placing at a filled depth first unloads what was there, which raises its news.
    if (auto at = objects_.find(depth); at != objects_.end())
        Erase(at);
    // try_emplace constructs in place, because PlacedObject cannot be copied.
    PlacedObject& object = objects_.try_emplace(depth).first->second;
    object.Depth = depth;
    ++count_.Objects;
    return object;
}

void DisplayList::Entered(size_t frame)
{
    // Only a sprite's list raises its frame actions; the root list (nesting 0) never does here.
    // Frames with no actions raise nothing.
    if (count_.Events && !count_.Quiet && owner_ && nesting_ > 0 && frame < frames_.size()
        && !frames_[frame].Actions.empty())
        count_.Events->push_back({owner_, frame, 0, nullptr});
}

void DisplayList::NameIfUnnamed(PlacedObject& object)
{
    // The counter is shared by the stage, so names run instance1, instance2, and so on, in naming
    // order across all lists.
    if (object.Name.empty())
        object.Name = "instance" + std::to_string(++count_.Unnamed);
}

void DisplayList::Started(PlacedObject& object)
{
    if (!count_.Events || count_.Quiet || !object.Link)
        return;
    NameIfUnnamed(object);
    // The sprite's frame actions and its children's load news come before its own load, so
    // children load before their parent.
    if (DisplayList* list = object.Children.get()) {
        if (list->shown_ != SIZE_MAX)
            list->Entered(list->shown_);
        for (auto& [depth, child] : list->objects_) list->Started(child);
    }
    // Handlers of the placement, or of the clip's class, may answer it.
    count_.Events->push_back({object.Link, 0, ClipLoad, object.ClipActions});
}

bool DisplayList::Replace(PlacedObject& object, const Dictionary& characters, std::span<const Frame> frames,
                          int nesting, SpriteCount& count)
{
    // The new list is owned by the object's existing link, so scripts holding that link still
    // reach the clip. Assigning destroys the old list.
    object.Children = StartSprite(characters, frames, nesting, count, object.Link);
    if (!object.Children)
        return false;
    // Started is reached through the new list because this method is static. It uses that list's
    // count, which is the same count passed in.
    object.Children->Started(object);
    return true;
}

void DisplayList::ApplyFrame(size_t frame)
{
    if (frame < frames_.size())
        for (const DisplayTag tag : frames_[frame].Display) Apply(tag);
}

void DisplayList::Goto(size_t frame)
{
    // A list of zero frames shows nothing and stays before its first frame.
    if (frameCount_ == 0)
        return;
    // Frames past the end clamp: with 5 frames, Goto(9) shows frame 4.
    frame = std::min(frame, frameCount_ - 1);
    // Asking for the frame already shown raises its actions no second time.
    if (shown_ == frame)
        return;
    if (shown_ != SIZE_MAX && frame < shown_) {
        Rebuild(frame);
    } else {
        while (shown_ != frame) {
            // Each frame's tags change the list relative to the frame before, so every frame in
            // between is applied. Going from frame 0 to Goto(3) applies frames 1, 2 and 3.
            shown_ = shown_ == SIZE_MAX ? 0 : shown_ + 1;
            ApplyFrame(shown_);
        }
    }
    Entered(frame);
}

// Going back builds the frame afresh, quietly; what stands at the same depth
// as the same character stays as it was, moved where the frame puts it, and
// only what is new is news.
void DisplayList::Rebuild(size_t frame)
{
    ObjectMap previous;
    // Objects at ScriptDepthBase and above are left in place; only the timeline's depths are taken
    // out to be replayed.
    for (auto at = objects_.begin(); at != objects_.end() && at->first < ScriptDepthBase;)
        previous.insert(objects_.extract(at++));
    // The extracted objects leave the count, so the replayed placements count against
    // MaxLiveObjects afresh.
    count_.Objects -= previous.size();
    bool quiet = count_.Quiet;
    count_.Quiet = true;
    // Frames 0 through frame are replayed with Quiet set, so nothing raised during the replay is
    // news.
    for (shown_ = 0;; ++shown_) {
        ApplyFrame(shown_);
        if (shown_ == frame)
            break;
    }
    count_.Quiet = quiet;
    std::vector<int32_t> staying, fresh;
    for (const auto& [depth, object] : objects_) {
        if (depth >= ScriptDepthBase)
            break;
        auto old = previous.find(depth);
        (old != previous.end() && old->second.Id == object.Id ? staying : fresh).push_back(depth);
    }
    for (int32_t depth : staying) {
        auto now = objects_.extract(depth);
        auto old = previous.extract(depth);
        // The kept object takes the replayed placement and goes back under its depth. The replayed
        // object is dropped with its node handle, which leaves the count unchanged.
        TakePlacement(old.mapped(), now.mapped());
        objects_.insert(std::move(old));
    }
    // Only objects new to this frame raise load news, now that Quiet is back.
    for (int32_t depth : fresh) Started(objects_.at(depth));
    // Everything the replay did not keep is unloaded, and it is destroyed when previous goes out
    // of scope.
    for (const auto& [depth, object] : previous) Unloaded(object);
}

void DisplayList::Advance()
{
    // Children move first, so a sprite's sprites advance before its own frame changes what it
    // holds.
    AdvanceChildren();
    if (timeline_->Advance())
        Goto(timeline_->Current());
}

void DisplayList::AdvanceChildren()
{
    for (auto& [depth, object] : objects_)
        if (object.Children)
            object.Children->Advance();
}

void DisplayList::Sync()
{
    // The list first shows its timeline's frame, then each sprite it now holds syncs in turn.
    Goto(timeline_->Current());
    for (auto& [depth, object] : objects_)
        if (object.Children)
            object.Children->Sync();
}

bool DisplayList::Animated() const
{
    // A one-frame sprite counts only when something inside it is animated.
    for (const auto& [depth, object] : objects_)
        if (object.Children && (object.Children->FrameCount() > 1 || object.Children->Animated()))
            return true;
    return false;
}

void DisplayList::Apply(const DisplayTag& tag)
{
    SwfReader body(tag.Body);
    try {
        switch (tag.Code) {
        case TagRemoveObject:
            body.U16();  // the character id: the depth alone decides
            [[fallthrough]];
        case TagRemoveObject2:
            // RemoveObject2 holds only the depth. An empty depth is no error.
            if (auto at = objects_.find(body.U16()); at != objects_.end())
                Erase(at);
            break;
        default:
            Place(tag.Code, body);
            break;
        }
    } catch (const SwfFormatError&) {
        // A placement cut short keeps what it set before its end.
    }
}

void DisplayList::SetCharacter(PlacedObject& object, uint16_t id)
{
    object.Id = id;
    object.HasCharacter = true;
    object.Children.reset();
    object.Field.reset();
    // The old link is detached so that scripts holding it see null, not the new character.
    if (object.Link) {
        object.Link->Object = nullptr;
        object.Link.reset();
    }
    // Only the main timeline meets definitions as it goes.
    const Character* character = characters_.Find(id, nesting_ == 0 ? shown_ : SIZE_MAX);
    // The link is made before the character's kind is known. It is kept only for fields and for
    // sprites whose list could start.
    auto link = std::make_shared<ClipLink>();
    link->Object = &object;
    link->Parent = owner_;
    if (const SharedEditText* field = character ? std::get_if<SharedEditText>(character) : nullptr) {
        // An instance of its own to scripts, its state shared until they change it.
        object.Field = *field;
        object.Link = std::move(link);
        return;
    }
    const Sprite* sprite = character ? std::get_if<Sprite>(character) : nullptr;
    if (!sprite)
        return;
    // When the limits refuse, the sprite keeps its id but has no list and no link, so scripts
    // cannot reach it.
    object.Children = StartSprite(characters_, sprite->Frames, nesting_ + 1, count_, link, sprite->Stream);
    if (object.Children)
        object.Link = std::move(link);
}

void DisplayList::Place(uint16_t code, SwfReader& body)
{
    if (code == TagPlaceObject) {
        uint16_t id = body.U16();
        uint16_t depth = body.U16();
        // A new depth is skipped once MaxLiveObjects is reached, but a filled depth may still be
        // replaced.
        if (!objects_.count(depth) && count_.Objects >= MaxLiveObjects)
            return;
        PlacedObject& object = Fresh(depth);
        SetCharacter(object, id);
        // The load news goes out before the matrix is read, so a cut-short tag still raises it.
        Started(object);
        object.Transform = ReadMatrix(body);
        // The colour transform is optional and is read only when bytes remain.
        if (body.Remaining() > 0)
            object.Colours = ReadColourTransform(body, false);
        return;
    }
    uint8_t flags = body.U8();
    uint8_t flags3 = code == TagPlaceObject3 ? body.U8() : 0;
    uint16_t depth = body.U16();
    // The class name string is read and dropped so that the fields after it line up.
    if ((flags3 & PlaceClassName) || ((flags3 & PlaceImage) && (flags & PlaceCharacter)))
        body.String();
    auto existing = objects_.find(depth);
    if (existing == objects_.end() && count_.Objects >= MaxLiveObjects)
        return;
    PlacedObject* object = nullptr;
    bool placed = false;
    if (flags & PlaceCharacter) {
        uint16_t id = body.U16();
        // Without the move flag, or at an empty depth, the object starts afresh. A move with a
        // different id swaps the character but keeps the object's other state; a move with the
        // same id changes only the fields that follow.
        if (!(flags & PlaceMove) || existing == objects_.end()) {
            object = &Fresh(depth);
            SetCharacter(*object, id);
            placed = true;
        } else {
            object = &existing->second;
            if (object->Id != id) {
                SetCharacter(*object, id);
                placed = true;
            }
        }
    } else if ((flags & PlaceMove) && existing != objects_.end()) {
        object = &existing->second;
    } else {
        return;
    }
    // A placement cut short is still news once placed.
    struct News {
        DisplayList& List;
        PlacedObject& Object;
        bool Placed;
        // The destructor runs after the last field is read, or when a read throws. Either way, the
        // load news sees the placement as far as it was read.
        ~News()
        {
            if (Placed)
                List.Started(Object);
        }
    } news{*this, *object, placed};
    if (flags & PlaceMatrix) {
        Matrix matrix = ReadMatrix(body);
        // A scripted object ignores the timeline's matrix and colours, but the bytes are still
        // read to reach the fields after them.
        if (!object->Scripted)
            object->Transform = matrix;
    }
    if (flags & PlaceColours) {
        ColourTransform colours = ReadColourTransform(body, true);
        if (!object->Scripted)
            object->Colours = colours;
    }
    if (flags & PlaceRatio)
        object->Ratio = body.U16();
    if (flags & PlaceName)
        object->Name = body.String();
    if (flags & PlaceClipDepth)
        object->ClipDepth = body.U16();
    if (flags3 & PlaceFilters)
        object->Filters = ReadFilters(body);
    if (flags3 & PlaceBlendMode)
        object->Blend = ToBlendMode(body.U8());
    if (flags3 & PlaceCacheAsBitmap)
        object->CacheAsBitmap = body.U8() != 0;
    if (flags3 & PlaceVisible)
        object->Visible = body.U8() != 0;
    // An opaque background is opaque, whatever alpha its colour carries.
    if (flags3 & PlaceBackground)
        object->OpaqueBackground = 0xFF000000u | ReadRgba(body);
    // Handlers are kept only on objects that scripts can reach, and only from version 5 on.
    if ((flags & PlaceClipActions) && object->Link && count_.Version >= 5)
        object->ClipActions = std::make_shared<const std::vector<ClipAction>>(ReadClipActions(body, count_.Version));
}

PlacedObject* DisplayList::At(int32_t depth)
{
    auto at = objects_.find(depth);
    return at == objects_.end() ? nullptr : &at->second;
}

PlacedObject* DisplayList::FindNamed(const std::string& name, bool caseless)
{
    auto same = [&](const std::string& other) {
        if (!caseless)
            return other == name;
        // Strings of different lengths never match. Otherwise each byte is compared lowercased.
        return other.size() == name.size()
            && std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    // Only sprites and fields, the objects with a link, are found, and the lowest depth holding
    // the name wins.
    for (auto& [depth, object] : objects_)
        if (object.Link && same(object.Name))
            return &object;
    return nullptr;
}

PlacedObject* DisplayList::MakeClip(uint16_t id, int32_t depth, const std::string& name)
{
    // The new clip's list would have nesting_ + 1, which StartSprite refuses past MaxNesting, so
    // this list refuses at MaxNesting itself.
    if (nesting_ >= MaxNesting || count_.Live >= MaxLiveSprites
        || (!objects_.count(depth) && count_.Objects >= MaxLiveObjects))
        return nullptr;
    const Character* character = id ? characters_.Find(id) : nullptr;
    const Sprite* sprite = character ? std::get_if<Sprite>(character) : nullptr;
    PlacedObject& object = Fresh(depth);
    auto link = std::make_shared<ClipLink>();
    link->Object = &object;
    link->Parent = owner_;
    object.Name = name;
    // An id that names no sprite gives an empty clip of zero frames instead of failing.
    object.Id = sprite ? id : 0;
    object.HasCharacter = sprite != nullptr;
    object.Children = sprite ? StartSprite(characters_, sprite->Frames, nesting_ + 1, count_, link, sprite->Stream)
                             : std::make_unique<DisplayList>(characters_, std::span<const Frame>(), 0, nesting_ + 1,
                                                             count_, link);
    // The link moves in last, after StartSprite or the constructor has taken a copy as owner.
    object.Link = std::move(link);
    return &object;
}

PlacedObject* DisplayList::AddField(int32_t depth, const std::string& name, const Box& box)
{
    if (!objects_.count(depth) && count_.Objects >= MaxLiveObjects)
        return nullptr;
    PlacedObject& object = Fresh(depth);
    object.Name = name;
    // A field made by a script is named at once, because Started is never called for it.
    NameIfUnnamed(object);
    // The box's top left becomes the translation, and the field spans from its own origin. For
    // example, a box from 100,50 to 300,150 makes a 200 by 100 field at 100,50.
    object.Transform = Matrix::Translate(box.XMin, box.YMin);
    auto field = std::make_shared<EditText>();
    field->XMax = box.XMax - box.XMin;
    field->YMax = box.YMax - box.YMin;
    object.Field = std::move(field);
    object.Link = std::make_shared<ClipLink>();
    object.Link->Object = &object;
    object.Link->Parent = owner_;
    return &object;
}

PlacedObject* DisplayList::AddBitmap(int32_t depth, std::shared_ptr<Bitmap> image)
{
    if (!objects_.count(depth) && count_.Objects >= MaxLiveObjects)
        return nullptr;
    PlacedObject& object = Fresh(depth);
    // A bitmap object gets no link, so FindNamed and CollectLinks never reach it.
    object.Image = std::move(image);
    return &object;
}

PlacedObject* DisplayList::AddClip(uint16_t id, int32_t depth, const std::string& name)
{
    PlacedObject* object = MakeClip(id, depth, name);
    if (object)
        Started(*object);
    return object;
}

PlacedObject* DisplayList::Duplicate(const PlacedObject& source, int32_t depth, const std::string& name)
{
    // Only linked objects that are not fields are copied. A copy onto the source's own depth is
    // refused, because Fresh would erase the source first.
    if (source.Depth == depth || !source.Link || source.Field)
        return nullptr;
    PlacedObject* copy = MakeClip(source.Id, depth, name);
    if (!copy)
        return nullptr;
    TakePlacement(*copy, source);
    copy->Visible = source.Visible;
    copy->Scripted = source.Scripted;
    copy->XScale = source.XScale, copy->YScale = source.YScale, copy->Rotation = source.Rotation;
    copy->ClipActions = source.ClipActions;
    if (source.Drawing)
        copy->Drawing = std::make_shared<ShapeRecords>(*source.Drawing);
    Started(*copy);
    return copy;
}

void DisplayList::Remove(int32_t depth)
{
    if (auto at = objects_.find(depth); at != objects_.end())
        Erase(at);
}

void DisplayList::Swap(int32_t depth, int32_t other)
{
    if (depth == other)
        return;
    auto first = objects_.extract(depth);
    auto second = objects_.extract(other);
    // Only the key and Depth change, so each object keeps its children and its link's pointer
    // stays valid. When one side is empty, its depth simply becomes empty.
    if (first) {
        first.key() = other;
        first.mapped().Depth = other;
        objects_.insert(std::move(first));
    }
    if (second) {
        second.key() = depth;
        second.mapped().Depth = depth;
        objects_.insert(std::move(second));
    }
}

}
