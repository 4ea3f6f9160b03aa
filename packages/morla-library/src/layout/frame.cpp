// Frames: building, copy-on-write, inlining of children, wrapping, moving,
// resizing and hiding.
#include "morla_library/layout/frame.hpp"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <new>

#include "morla_library/layout/frame_item.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::layout::frame {

namespace {

// A NaN coordinate would make the comparisons below meaningless.
bool is_zero_point(Point p) {
    if (std::isnan(p.x.to_raw()) || std::isnan(p.y.to_raw())) morla_utils::panic("float is NaN");
    return p.x.is_zero() && p.y.is_zero();
}

Point add(Point a, Point b) noexcept { return {a.x + b.x, a.y + b.y}; }

// A product with a translation that overflows counts as nothing.
double finite_product(double factor, double raw) noexcept {
    // Besides overflow this catches a factor of 0 with an infinite translation, whose product is
    // not a number.
    const double v = factor * raw;
    return std::isfinite(v) ? v : 0.0;
}

// Gives up one reference and destroys the block if it was the last. A frame owns one reference for
// the block it points to, and null stands for no block, so callers need not test for it.
void release(ItemBlock* b) noexcept {
    if (b && b->release()) ItemBlock::destroy(b);
}
}  // namespace

// ---- transforms -------------------------------------------------------------------

Transform transform_pre_concat(const Transform& a, const Transform& b) noexcept {
    // The result applies b first and then a. If a scales by 2 and moves by 5, and b moves by 3,
    // the x translation is 2 × 3 + 5 = 11; with the arguments swapped it would be 3 + 5 = 8.
    const auto r = [](double v) { return Ratio(v); };
    Transform t;
    t.sx = r(a.sx.get() * b.sx.get() + a.kx.get() * b.ky.get());
    t.ky = r(a.ky.get() * b.sx.get() + a.sy.get() * b.ky.get());
    t.kx = r(a.sx.get() * b.kx.get() + a.kx.get() * b.sy.get());
    t.sy = r(a.ky.get() * b.kx.get() + a.sy.get() * b.sy.get());
    // Each product is checked by itself, so one that overflows drops out without taking the other
    // terms with it. The translation of a is added unscaled, as it comes after its own scaling.
    t.tx = Abs::raw(finite_product(a.sx.get(), b.tx.to_raw()) + finite_product(a.kx.get(), b.ty.to_raw()) +
                    a.tx.to_raw());
    t.ty = Abs::raw(finite_product(a.ky.get(), b.tx.to_raw()) + finite_product(a.sy.get(), b.ty.to_raw()) +
                    a.ty.to_raw());
    return t;
}

void Transform::hash_into(morla_utils::Hasher& h) const {
    // The order of the fields is part of the hash: changing it changes the hash of each frame that
    // holds a transformed group.
    sx.hash_into(h);
    ky.hash_into(h);
    kx.hash_into(h);
    sy.hash_into(h);
    tx.hash_into(h);
    ty.hash_into(h);
}

// ---- item blocks --------------------------------------------------------------------

ItemBlock* ItemBlock::make(std::size_t capacity) {
    // Sizes and capacities are kept in 32 bits, so a larger number has to be stopped before it is
    // narrowed below.
    if (capacity > std::numeric_limits<std::uint32_t>::max()) morla_utils::panic("a frame holds too many entries");
    // Header and entries share one allocation. The room behind the header is raw memory: an entry
    // exists there only once it has been constructed, and `size` says how many have been.
    void* p = ::operator new(sizeof(ItemBlock) + capacity * sizeof(FrameEntry));
    ItemBlock* b = ::new (p) ItemBlock();
    b->capacity = static_cast<std::uint32_t>(capacity);
    return b;
}

// Destroys the first `size` entries and no more, since the slots up to the capacity hold no
// objects. It does not look at the reference count; that is up to the caller, as in release().
void ItemBlock::destroy(ItemBlock* b) noexcept {
    // The entries' own frames may free theirs in turn.
    std::destroy_n(b->entries(), b->size);
    ::operator delete(static_cast<void*>(b));
}

void ItemBlock::overflow() noexcept { morla_utils::panic("an item block's count overflowed"); }

void EntryList::move_to(std::size_t n) {
    const std::size_t count = size();
    // A request below the present count is raised to it, so no entry can be lost by moving to a
    // smaller block.
    if (n < count) n = count;
    ItemBlock* to = ItemBlock::make(n);
    if (block_) {
        // Only the frame's own block grows: its entries move over, and the
        // old block, holding only what was moved from, is freed as it is.
        FrameEntry* from = block_->entries();
        FrameEntry* into = to->entries();
        for (std::size_t i = 0; i < count; ++i)
            ::new (static_cast<void*>(into + i)) FrameEntry(from[i].pos, std::move(from[i].item));
        to->size = static_cast<std::uint32_t>(count);
        // The new block starts with fresh bookkeeping, so the mark for repeats has to be carried
        // over. Without it the repeat entries would be counted as single ones and never be written
        // out.
        to->repeats = block_->repeats;
        // The old header is freed without running its destructor, which is only right as long as
        // it has nothing to do.
        static_assert(std::is_trivially_destructible_v<ItemBlock>);
        ::operator delete(static_cast<void*>(block_));
    }
    block_ = to;
}

void EntryList::grow() {
    // A frame of a few entries starts with room for them: most hold one to
    // three, and grow once or not at all.
    const std::size_t n = size();
    // From empty the room goes 1, 4, 8, 16 and so on. A list of 5 that had been cut to its exact
    // size grows to 10.
    move_to(n == 0 ? 1 : n < 4 ? 4 : 2 * n);
}

void EntryList::reserve(std::size_t n) {
    // Allocates exactly n and never shrinks. Calling it with one more each time would move all
    // entries on each call, so code that appends repeatedly has to ask for more, as inline_from
    // does.
    if (n > capacity()) move_to(n);
}

void EntryList::shrink_to_fit() {
    if (!block_ || block_->capacity == block_->size) return;
    // An empty list gives its block up altogether and goes back to null, the state of a frame into
    // which nothing was pushed.
    if (block_->size == 0) {
        // The block is destroyed without regard to its count, so it must belong to this list
        // alone. Frame::shrink_to_fit checks that before it calls.
        ItemBlock::destroy(std::exchange(block_, nullptr));
        return;
    }
    move_to(block_->size);
}

// Keeps the block and its capacity for refilling; only the entries go.
void EntryList::clear() noexcept {
    if (!block_) return;
    std::destroy_n(block_->entries(), block_->size);
    block_->size = 0;
}

EntryList::iterator EntryList::erase(const_iterator first, const_iterator last) {
    FrameEntry* e = data();
    const std::size_t k = static_cast<std::size_t>(first - e);
    const std::size_t n = static_cast<std::size_t>(last - first);
    // Returns before block_ is used, so erasing an empty range also works on a list that has no
    // block.
    if (n == 0) return e + k;
    const std::size_t count = size();
    // The tail moves down over the gap, and the slots left over at the end are then destroyed.
    // With 6 entries and the range from 1 to 3, entries 3 to 5 move to 1 to 3, the last two slots
    // are destroyed and the size becomes 4.
    std::move(e + k + n, e + count, e + k);
    std::destroy(e + count - n, e + count);
    block_->size = static_cast<std::uint32_t>(count - n);
    return e + k;
}

// The items are moved out of the vector, which is then emptied so that the caller is not left with
// entries that have been moved from.
EntryList& EntryList::operator=(std::vector<FrameEntry>&& entries) {
    assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    entries.clear();
    return *this;
}

// ---- frames -------------------------------------------------------------------------

// An empty frame holds no block: most frames of leaves stay empty, and the
// first push allocates one.
Frame::Frame(Size size, FrameKind kind) : size_(size), kind_(kind) {
    // soft() and hard() both come through here, so neither can make a frame with an infinite size
    // or one that is not a number.
    if (!size.x.is_finite() || !size.y.is_finite()) morla_utils::panic("a frame's size must be finite");
}

Frame Frame::soft(Size size) { return Frame(size, FrameKind::Soft); }
Frame Frame::hard(Size size) { return Frame(size, FrameKind::Hard); }

Frame::Frame(const Frame& o) noexcept
    : size_(o.size_),
      baseline_(o.baseline_),
      has_baseline_(o.has_baseline_),
      kind_(o.kind_),
      items_(o.items_.block_) {
    // A copy shares the block and costs one more reference, however many entries there are. The
    // entries are only copied when one of the sharers is about to change them.
    if (items_.block_) items_.block_->retain();
}

Frame& Frame::operator=(const Frame& o) noexcept {
    if (this != &o) {
        // The new block is retained before the old one is released. If both frames already share
        // one block, its count goes up and down again and the block stays.
        if (o.items_.block_) o.items_.block_->retain();
        release(items_.block_);
        size_ = o.size_;
        baseline_ = o.baseline_;
        has_baseline_ = o.has_baseline_;
        kind_ = o.kind_;
        items_.block_ = o.items_.block_;
    }
    return *this;
}

Frame& Frame::operator=(Frame&& o) noexcept {
    if (this != &o) {
        release(items_.block_);
        size_ = o.size_;
        baseline_ = o.baseline_;
        has_baseline_ = o.has_baseline_;
        kind_ = o.kind_;
        // The source is left without a block and so is empty; its size, baseline and kind stay as
        // they were.
        items_.block_ = std::exchange(o.items_.block_, nullptr);
    }
    return *this;
}

Frame::~Frame() { release(items_.block_); }

morla_utils::Hash128 Frame::hash128() const {
    return morla_utils::hash128_with([&](morla_utils::Hasher& h) {
        size_.hash_into(h);
        // A flag goes in before the baseline, so a frame without one hashes differently from a
        // frame whose baseline is 0.
        h.write_usize(has_baseline_ ? 1 : 0);
        if (has_baseline_) baseline_.hash_into(h);
        h.write_u8(static_cast<std::uint8_t>(kind_));
        // The entries are hashed apart from the other fields, so a frame that only changes its
        // size or baseline can use the kept hash of its entries again.
        const morla_utils::Hash128 items = items_hash();
        h.write_u64(items.lo);
        h.write_u64(items.hi);
    });
}

morla_utils::Hash128 Frame::items_hash() const {
    const ItemBlock* b = items_.block_;
    if (!b) {
        // The same as for an empty block.
        static const morla_utils::Hash128 kEmpty =
            morla_utils::hash128_with([](morla_utils::Hasher& h) { h.write_usize(0); });
        return kEmpty;
    }
    // The hash is kept in the block, so frames that share the block work it out once. Whoever
    // changes entries in place has to drop it, as inline_from does.
    return b->hash.get([&] {
        return morla_utils::hash128_with([&](morla_utils::Hasher& h) {
            h.write_usize(b->size);
            for (const FrameEntry& e : entries()) {
                e.pos.hash_into(h);
                e.item.hash_into(h);
            }
        });
    });
}

bool Frame::holds_tags_or_links() const {
    const ItemBlock* b = items_.block_;
    if (!b) return false;
    // The answer is kept in the block as well, and later calls return it without a walk. Repeat
    // entries are not looked into: push_repeat writes out a piece that holds tags or links, so a
    // repeat it keeps has neither.
    const std::uint8_t known = b->marked.get();
    if (known != MarkedFlag::kUnknown) return known == MarkedFlag::kYes;
    // Every group is asked, so that later walks find each answer kept.
    bool yes = false;
    for (const FrameEntry& e : entries()) {
        if (const GroupItem* g = e.item.get_if<GroupItem>()) {
            // The call stands to the left of ||, so it is made even when the answer is already
            // yes. Swapped round, the groups after the first hit would be skipped.
            yes = g->frame.holds_tags_or_links() || yes;
        } else if (e.item.get_if<introspection::tag::Tag>() || e.item.get_if<LinkItem>()) {
            yes = true;
        }
    }
    b->marked.set(yes);
    return yes;
}

EntryList& Frame::items_make_mut_shared() {
    // A copy of the exact size: most changes to a shared frame move or
    // replace what it holds.
    ItemBlock* from = items_.block_;
    // Reads the old block without a null test, so it may only be called on a frame that has one.
    ItemBlock* copy = ItemBlock::make(from->size);
    // Copies the entries but not what lies beneath them: a group is held through an Arc, so its
    // contents remain shared until they are changed themselves.
    std::uninitialized_copy_n(from->entries(), from->size, copy->entries());
    copy->size = from->size;
    copy->repeats = from->repeats;
    // Comes after the copying, as this may have been the last reference by then and would take the
    // source entries with it.
    release(from);
    items_.block_ = copy;
    return items_;
}

void Frame::shrink_to_fit() {
    // A shared block is left alone. Other frames still point to it, so it could not be freed or
    // moved.
    if (items_.block_ && items_.block_->is_unique()) items_.shrink_to_fit();
}

void Frame::push_item(Point pos, FrameItem item) { items_make_mut().emplace_back(pos, std::move(item)); }

bool Frame::inlines(const Frame& child) const noexcept {
    // A hard child is always kept as a group. A soft one is taken apart when this frame is empty
    // or the child has at most 5 entries: 6 entries pushed into a frame that holds something
    // become one group. Repeats count in full, so the choice is the same as if their copies had
    // been pushed singly.
    return child.kind_ == FrameKind::Soft && (is_empty() || child.expanded_entries() <= 5);
}

std::size_t Frame::expanded_entries() const noexcept {
    const std::size_t n = size_entries();
    if (!holds_repeats()) return n;
    std::size_t total = 0;
    for (const FrameEntry& e : entries()) {
        const RepeatItem* r = e.item.get_if<RepeatItem>();
        // A repeat counts with all its copies. Anything else counts as 1, a group included,
        // whatever it holds.
        total += r ? r->expanded_entries() : 1;
    }
    return total;
}

bool Frame::holds_repeats() const noexcept { return items_.block_ && items_.block_->repeats; }

void Frame::expand_repeats() {
    if (!holds_repeats()) return;
    std::vector<FrameEntry> out;
    out.reserve(expanded_entries());
    for (const FrameEntry& e : entries()) {
        const RepeatItem* r = e.item.get_if<RepeatItem>();
        if (!r) {
            out.push_back(e);
            continue;
        }
        const Frame copies = r->expanded();
        // Positions in `copies` are relative to the repeat, so they are shifted by the place of
        // its entry unless that is the origin.
        const bool at_origin = is_zero_point(e.pos);
        for (const FrameEntry& c : copies.entries())
            out.emplace_back(at_origin ? c.pos : add(c.pos, e.pos), c.item);
    }
    items_make_mut() = std::move(out);
    // The mark is turned off by hand, as no repeat is left, and later calls then return at once.
    // The block is read through items_ again because items_make_mut() may have put another one
    // there.
    items_.block_->repeats = false;
}

void Frame::push_repeat(RepeatItem item) {
    // A repeat stays one entry only in an empty frame, with a piece free of tags and links, and
    // when it stands for more than 5 entries. A piece of one entry repeated 40 times is kept
    // whole; repeated 5 times it is written out.
    if (!is_empty() || item.piece.holds_tags_or_links() || item.expanded_entries() <= 5) {
        push_copies(item.piece, item.positions());
        return;
    }
    // The one entry it will hold: a fill is kept until its page is written.
    EntryList& mine = items_make_mut();
    mine.reserve(1);
    mine.emplace_back(Point(), FrameItem(std::move(item)));
    // Set after the entry is in, since a frame that was empty may have had no block to mark
    // before.
    items_.block_->repeats = true;
}

void Frame::push_child(Point pos, const Frame& child) {
    // A frame pushed into itself goes in as it was before the push.
    if (&child == this) return push_child(pos, Frame(child));
    // Passing the number of entries as the layer makes inline_from append.
    if (inlines(child)) {
        inline_from<false>(size_entries(), pos, child);
        return;
    }
    items_make_mut().emplace_back(pos, std::in_place_type<GroupItem>, child);
}

void Frame::push_child(Point pos, Frame&& child) {
    // The copy is a temporary with an address of its own, so the call comes back to this overload
    // and passes the test the second time.
    if (&child == this) return push_child(pos, Frame(child));
    if (inlines(child)) {
        inline_from<true>(size_entries(), pos, child);
        return;
    }
    items_make_mut().emplace_back(pos, std::in_place_type<GroupItem>, std::move(child));
}

void Frame::push_copies(const Frame& child, std::span<const Point> positions) {
    // Repeats are written out first, so that the loops below see the real entries. The copy is
    // another object and holds no repeats, so the call goes one level deeper at most.
    if (&child == this || child.holds_repeats()) {
        Frame copy(child);
        copy.expand_repeats();
        return push_copies(copy, positions);
    }
    std::size_t i = 0;
    // Pushes into an empty frame take the child over or group it; the rest
    // follow the one rule of a frame that holds something.
    while (i < positions.size() && is_empty()) push_child(positions[i++], child);
    if (i == positions.size()) return;
    // Decided once, as the frame holds something from here on and the child does not change.
    const bool inline_each = inlines(child);
    const std::span<const FrameEntry> theirs = child.entries();
    // The first push may have left both frames with the same block. This one then gets a copy of
    // its own, while `theirs` stays valid because the child keeps its reference.
    EntryList& mine = items_make_mut();
    // Room for all that is still to come. With 10 positions, one of them used above, and a child
    // of 3 entries, that is 9 × 3 = 27 more, or 9 if each copy is a group.
    mine.reserve(mine.size() + (positions.size() - i) * (inline_each ? theirs.size() : 1));
    for (; i < positions.size(); ++i) {
        const Point pos = positions[i];
        if (!inline_each) {
            mine.emplace_back(pos, std::in_place_type<GroupItem>, child);
            continue;
        }
        const bool at_origin = is_zero_point(pos);
        for (const FrameEntry& e : theirs) mine.emplace_back(at_origin ? e.pos : add(e.pos, pos), e.item);
    }
}

void Frame::prepend_items(std::vector<FrameEntry> entries) {
    // Leaves before items_make_mut(), so a shared block is not copied for nothing.
    if (entries.empty()) return;
    EntryList& mine = items_make_mut();
    mine.insert(mine.begin(), std::make_move_iterator(entries.begin()),
                std::make_move_iterator(entries.end()));
}

// Takes the entries of the child in whatever its kind or number of entries; the test in inlines()
// belongs to push_child only.
void Frame::inline_child(std::size_t layer, Point pos, const Frame& child) {
    if (&child == this) return inline_child(layer, pos, Frame(child));
    inline_from<false>(layer, pos, child);
}
void Frame::inline_child(std::size_t layer, Point pos, Frame&& child) {
    if (&child == this) return inline_child(layer, pos, Frame(child));
    inline_from<true>(layer, pos, child);
}

// Puts the entries of the child before the entry at index `layer`; its size, baseline and kind
// play no part. The cheap routes come first: share the whole block, then take it over and shift it
// in place, and only then move or copy entry by entry. Owned says whether the child may be emptied
// on the way.
template <bool Owned>
void Frame::inline_from(std::size_t layer, Point pos, std::conditional_t<Owned, Frame&, const Frame&> child) {
    if (child.is_empty()) return;
    const bool at_origin = is_zero_point(pos);
    if (!at_origin && child.holds_repeats()) {
        // Moved copies are placed as they would have been one by one.
        Frame copy(child);
        copy.expand_repeats();
        // The copy holds no repeats any more, so this test is not met again. Its block is its own,
        // which lets the entries be moved.
        inline_from<true>(layer, pos, copy);
        return;
    }
    if (at_origin && is_empty()) {
        // Take the child's block over as it is, hash included.
        if constexpr (Owned) {
            // An empty frame may still hold a block with no entries in it, which has to be let go
            // first.
            release(items_.block_);
            items_.block_ = std::exchange(child.items_.block_, nullptr);
        } else {
            child.items_.block_->retain();
            release(items_.block_);
            items_.block_ = child.items_.block_;
        }
        return;
    }
    if constexpr (Owned) {
        // Positions are changed in place here, which frames sharing the block would see as well,
        // so it must have no other owner.
        if (is_empty() && child.items_.block_->is_unique()) {
            // Take the child's block over and move its entries in place.
            release(items_.block_);
            items_.block_ = std::exchange(child.items_.block_, nullptr);
            // The kept hash covers the positions and would be stale after the shift. Whether the
            // entries hold tags or links does not depend on where they are.
            items_.block_->hash.reset();
            for (FrameEntry& e : items_) e.pos = add(e.pos, pos);
            return;
        }
    }
    EntryList& mine = items_make_mut();
    // A layer beyond the end means the end.
    if (layer > mine.size()) layer = mine.size();
    ItemBlock* const from = child.items_.block_;
    FrameEntry* const theirs = from->entries();
    const std::size_t n = from->size;
    // Entries may only be moved out of a block that no other frame uses; otherwise an owned child
    // is copied from just like a borrowed one.
    const bool move = Owned && from->is_unique();
    if (layer == mine.size()) {
        // Appending, the common case: no entries to shift.
        if (mine.capacity() < mine.size() + n) mine.reserve(std::max(2 * mine.size(), mine.size() + n));
        for (FrameEntry& e : std::span<FrameEntry>(theirs, n)) {
            const Point p = at_origin ? e.pos : add(e.pos, pos);
            if (move) {
                mine.emplace_back(p, std::move(e.item));
            } else {
                mine.emplace_back(p, e.item);
            }
        }
    } else {
        const auto at = mine.begin() + static_cast<std::ptrdiff_t>(layer);
        if (move) {
            mine.insert(at, std::make_move_iterator(theirs), std::make_move_iterator(theirs + n));
        } else {
            // The pointers are to const entries, so insert() copies them and the block of the
            // child stays as it is.
            mine.insert(at, static_cast<const FrameEntry*>(theirs), static_cast<const FrameEntry*>(theirs + n));
        }
        if (!at_origin) {
            // The entries went in with the positions they had in the child. Only the n new ones
            // are shifted; those before and behind them were placed already.
            for (std::size_t i = layer; i < layer + n; ++i) mine[i].pos = add(mine[i].pos, pos);
        }
    }
    // Set through items_ because the insertion may have replaced the block. Repeats can only
    // arrive here at the origin, since moved ones were written out above.
    if (from->repeats) items_.block_->repeats = true;
    if constexpr (Owned) {
        // Takes what the child still holds and frees it at the end of this block, so the caller
        // keeps an empty child and not one full of entries that were moved from.
        Frame released = std::move(child);
    }
}

void Frame::translate(Point offset) {
    if (is_zero_point(offset)) return;
    // The baseline is measured from the top edge and moves with the contents, so it is shifted
    // before the test for an empty frame.
    if (has_baseline_) baseline_ = baseline_ + offset.y;
    if (is_empty()) return;
    // Repeats are written out so that the offset is added to the position of each copy, the same
    // rule as for a moved child in inline_from.
    expand_repeats();
    for (FrameEntry& e : items_make_mut()) e.pos = add(e.pos, offset);
}

// Removes what can be seen and keeps the tags, also those inside groups. A group survives only if
// something is left in it, so text, shapes, images, links and repeats go, and so do groups made of
// nothing else.
void Frame::hide() {
    if (is_empty()) return;
    EntryList& mine = items_make_mut();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        FrameItem& item = mine[i].item;
        bool keep = item.get_if<introspection::tag::Tag>() != nullptr;
        if (GroupItem* g = item.get_if<GroupItem>()) {
            g->frame.hide();
            keep = !g->frame.is_empty();
        }
        if (keep) {
            // The kept entries close up towards the front in their old order. Of a tag, a text and
            // a tag, the third entry moves to place 1 and one entry is cut off at the end; an
            // entry already in place is not moved onto itself.
            if (kept != i) mine[kept] = std::move(mine[i]);
            ++kept;
        }
    }
    mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(kept), mine.end());
}

// An align of 0 keeps the contents at the start, 1 centres them and anything else puts them at the
// end. From a width of 100 to 160 they move by 0, 30 or 60; when the frame shrinks to 60, an end
// alignment moves them by -40. The offset is returned so that the caller can shift things that go
// with them.
Point Frame::resize_aligned(Size target, Axes<std::uint8_t> align) {
    if (std::isnan(target.x.to_raw()) || std::isnan(target.y.to_raw())) morla_utils::panic("float is NaN");
    if (size_ == target) return {};
    const auto offset = [](Abs current, Abs wanted, std::uint8_t a) {
        const Abs diff = wanted - current;
        return a == 0 ? Abs() : a == 1 ? diff / 2.0 : diff;
    };
    // Worked out from the old size, so it has to come before the assignment below.
    const Point off{offset(size_.x, target.x, align.x), offset(size_.y, target.y, align.y)};
    size_ = target;
    translate(off);
    return off;
}

// Puts the whole frame as one group at the origin of a new soft frame. The new frame takes over
// the size and baseline, so nothing changes for whoever places it, while `set` gives the group its
// clip, label, parent or transform.
template <class F>
void Frame::wrap(F&& set) {
    // The size and baseline are read before the frame is moved into the group.
    Frame outer = Frame::soft(size_);
    outer.baseline_ = baseline_;
    outer.has_baseline_ = has_baseline_;
    GroupItem group(std::move(*this));
    set(group);
    outer.items_make_mut().emplace_back(Point(), std::in_place_type<GroupItem>, std::move(group));
    *this = std::move(outer);
}

void Frame::wrap_with_parent(introspection::location::Location location, std::uint8_t flag) {
    if (is_empty()) return;
    wrap([&](GroupItem& g) { g.extra_mut().parent = GroupParent{location, flag}; });
}

void Frame::clip_to_curve(visualize::Curve curve) {
    if (is_empty()) return;
    // The function passed to wrap() is called once, so the curve can be moved out of the capture.
    wrap([&](GroupItem& g) { g.extra_mut().clip = std::move(curve); });
}

void Frame::wrap_in_group(foundations::Label label) {
    // There is no test for an empty frame here, unlike in the other three: a label is attached
    // even when the frame holds nothing.
    wrap([&](GroupItem& g) { g.extra_mut().label = label; });
}

void Frame::wrap_with_transform(const Transform& transform) {
    if (is_empty()) return;
    wrap([&](GroupItem& g) { g.extra_mut().transform = transform; });
}

// ---- group items ------------------------------------------------------------------------

namespace {
// The getters below return references, so what they fall back on has to outlive the call. One
// constant without any settings serves all groups that have none.
const GroupExtra& no_extra() {
    static const GroupExtra kNone{};
    return kNone;
}
}  // namespace

const std::optional<visualize::Curve>& GroupItem::clip() const noexcept {
    return (extra_ ? *extra_ : no_extra()).clip;
}
const std::optional<foundations::Label>& GroupItem::label() const noexcept {
    return (extra_ ? *extra_ : no_extra()).label;
}
const std::optional<GroupParent>& GroupItem::parent() const noexcept {
    return (extra_ ? *extra_ : no_extra()).parent;
}
GroupExtra& GroupItem::extra_mut() {
    // The extra part is only allocated on the first change, so a plain group does without it.
    // make_mut() then gives this group a copy of its own if the part is shared with another.
    if (!extra_) extra_ = morla_utils::make_arc<GroupExtra>();
    return extra_.make_mut();
}

// ---- hashing and debug forms ----------------------------------------------------------

void FrameItem::hash_into(morla_utils::Hasher& h) const {
    // The kind of item goes in first, so that items of different kinds start their hashes
    // differently.
    h.write_variant(index());
    visit([&](const auto& item) {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, morla_utils::Arc<GroupItem>>) {
            const GroupItem& g = *item;
            // Uses the hash kept with the entries of the inner frame, so a deep tree is not walked
            // again for each level. The other fields of that frame are therefore written one by
            // one here.
            const morla_utils::Hash128 inner = g.frame.items_hash();
            h.write_u64(inner.lo);
            h.write_u64(inner.hi);
            g.frame.size().hash_into(h);
            h.write_u8(static_cast<std::uint8_t>(g.frame.kind()));
            h.write_usize(g.frame.baseline() ? 1 : 0);
            if (g.frame.baseline()) g.frame.baseline()->hash_into(h);
            g.transform().hash_into(h);
            // Each optional part is preceded by 0 or 1, so a missing one cannot run together with
            // the parts that follow.
            h.write_usize(g.clip() ? 1 : 0);
            if (g.clip()) visualize::shape::curve_hash(*g.clip(), h);
            h.write_usize(g.label() ? 1 : 0);
            if (g.label()) g.label()->hash_into(h);
            h.write_usize(g.parent() ? 1 : 0);
            if (g.parent()) {
                h.write_u64(g.parent()->location.hash().lo);
                h.write_u64(g.parent()->location.hash().hi);
                h.write_u8(g.parent()->flag);
            }
        } else if constexpr (std::is_same_v<T, morla_utils::Arc<TextItem>>) {
            item->hash_into(h);
        } else if constexpr (std::is_same_v<T, morla_utils::Arc<ShapeItem>>) {
            item->shape.hash_into(h);
            item->span.hash_into(h);
        } else if constexpr (std::is_same_v<T, morla_utils::Arc<ImageItem>>) {
            const ImageItem& g = *item;
            g.image.hash_into(h);
            g.size.hash_into(h);
            g.span.hash_into(h);
        } else if constexpr (std::is_same_v<T, morla_utils::Arc<LinkItem>>) {
            const LinkItem& g = *item;
            if (const auto* url = g.dest.url()) {
                // The number says which kind of destination follows: 0 for a URL, 1 for a
                // position, 2 for a location.
                h.write_u8(0);
                h.write_str(url->view());
            } else if (const auto* p = g.dest.position()) {
                h.write_u8(1);
                h.write_u64(p->page);
                p->point.hash_into(h);
            } else if (const auto* loc = g.dest.location()) {
                h.write_u8(2);
                h.write_u64(loc->hash().lo);
                h.write_u64(loc->hash().hi);
            }
            g.size.hash_into(h);
        } else {
            item->hash_into(h);
        }
    });
}

// ---- repeat items -----------------------------------------------------------------------

std::vector<Point> RepeatItem::positions() const {
    std::vector<Point> at;
    at.reserve(count);
    double offset = first;
    for (std::uint32_t i = 0; i < count; ++i) {
        at.push_back(Point{Abs::raw(offset), Abs()});
        // Each place is found by adding to the last one: a first of 5 with an advance of 10 and a
        // gap of 2 gives 5, 17, 29. Multiplying by the index instead could round differently and
        // shift later copies.
        offset = offset + advance + gap;
        // Only a value that is not a number differs from itself; such a sum starts again at 0.
        if (offset != offset) offset = 0.0;
    }
    return at;
}

Frame RepeatItem::expanded() const {
    Frame out;
    out.push_copies(piece, positions());
    return out;
}

// Tells how many entries expanded() would give without building them, so it has to follow the
// rules of push_copies into an empty frame.
std::size_t RepeatItem::expanded_entries() const noexcept {
    // Tested first, as count - 1 below is unsigned and would wrap round for 0.
    if (count == 0) return 0;
    // A hard piece becomes one group for each copy, even when it is empty.
    if (piece.kind() == FrameKind::Hard) return count;
    const std::size_t n = piece.expanded_entries();
    if (n == 0) return 0;
    // The first copy goes into an empty frame and is taken apart whatever its size; the others are
    // taken apart up to 5 entries and grouped beyond that. Four copies of 2 entries give 2 + 3 × 2
    // = 8, three copies of 8 give 8 + 2 × 1 = 10.
    return n + (count - 1) * (n <= 5 ? n : 1);
}

void RepeatItem::hash_into(morla_utils::Hasher& h) const {
    const morla_utils::Hash128 p = piece.hash128();
    h.write_u64(p.lo);
    h.write_u64(p.hi);
    h.write_u64(count);
    h.write_f64(first);
    h.write_f64(advance);
    h.write_f64(gap);
}

namespace {

std::string link_dest_debug(const model::link::LinkDest& dest) {
    if (const auto* url = dest.url()) return "Url(\"" + std::string(url->view()) + "\")";
    if (const auto* p = dest.position()) {
        char buf[96];
        // The length passed to snprintf bounds the text: a longer one would be cut off and still
        // be terminated.
        std::snprintf(buf, sizeof buf, "Position { page: %llu, point: Point(%gpt, %gpt) }",
                      static_cast<unsigned long long>(p->page), p->point.x.to_pt(), p->point.y.to_pt());
        return buf;
    }
    if (const auto* loc = dest.location()) {
        // The text takes 9 characters, 32 hex digits and a bracket, 42 in all, which leaves room
        // for the terminator.
        char buf[48];
        std::snprintf(buf, sizeof buf, "Location(%016llx%016llx)",
                      static_cast<unsigned long long>(loc->hash().hi),
                      static_cast<unsigned long long>(loc->hash().lo));
        return buf;
    }
    return "?";
}

// Repeats have no branch here because frame_debug writes out their copies before it gets to this
// call. For a group the two functions call each other down the tree.
void item_debug(const FrameItem& item, std::string& out) {
    if (const auto* g = item.get_if<GroupItem>()) {
        out += "Group ";
        out += frame_debug(g->frame);
    } else if (const auto* t = item.get_if<TextItem>()) {
        out += "Text(\"";
        out += t->text.view();
        out += "\")";
    } else if (const auto* s = item.get_if<ShapeItem>()) {
        out += visualize::shape::shape_debug(s->shape);
    } else if (const auto* i = item.get_if<ImageItem>()) {
        out += visualize::image::image_debug(i->image);
    } else if (const auto* l = item.get_if<LinkItem>()) {
        out += "Link(";
        out += link_dest_debug(l->dest);
        out += ")";
    } else if (const auto* tag = item.get_if<introspection::tag::Tag>()) {
        out += introspection::tag::tag_debug(*tag);
    }
}

}  // namespace

std::string frame_debug(const Frame& frame) {
    std::string out = "Frame [";
    bool first = true;
    if (!frame.is_empty()) {
        for (const FrameEntry& e : frame.entries()) {
            if (const auto* r = e.item.get_if<RepeatItem>()) {
                const std::string copies = frame_debug(r->expanded());
                // Cuts off the 7 characters of "Frame [" and the closing bracket: "Frame [A, A]"
                // has 12 characters, and 4 remain. The numbers have to follow any change to the
                // text around the list.
                const std::string_view inner = std::string_view(copies).substr(7, copies.size() - 8);
                // A repeat without copies is passed over before a comma is written.
                if (inner.empty()) continue;
                if (!first) out += ", ";
                first = false;
                out += inner;
                continue;
            }
            if (!first) out += ", ";
            first = false;
            item_debug(e.item, out);
        }
    }
    out += "]";
    return out;
}

}  // namespace morla_library::layout::frame
