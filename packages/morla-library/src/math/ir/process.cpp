// Item processing: thirteen ordered rules decide the space between two
// neighbours; a rule restricted to non-script sizes falls through there.
#include "morla_library/math/ir/process.hpp"

#include <cmath>

namespace morla_library::math::ir {

namespace {

// A fence without a class of its own acts through the delimiter facing the neighbour. Seen from
// its right that is the closing one; without it the item's class is used, or Normal if there is
// none.
MathClass left_class(const MathItem& l) noexcept {
    if (l.is_kind(ComponentKind::Fenced) && !l.props().class_) {
        const auto& f = *std::get<std::unique_ptr<FencedPayload>>(l.payload());
        if (f.close) return MathClass::Closing;
    }
    return item_class(l).value_or(MathClass::Normal);
}

// The mirror case: the same fence counts as Opening for what stands before it and as Closing for
// what follows.
MathClass right_class(const MathItem& r) noexcept {
    if (r.is_kind(ComponentKind::Fenced) && !r.props().class_) {
        const auto& f = *std::get<std::unique_ptr<FencedPayload>>(r.payload());
        if (f.open) return MathClass::Opening;
    }
    return item_class(r).value_or(MathClass::Normal);
}

bool in_script_size(const MathItem& item) noexcept {
    return item.is_component() &&
           (item.props().size == MathSizeLevel::Script || item.props().size == MathSizeLevel::ScriptScript);
}

bool own_class_is(const MathItem& item, MathClass c) noexcept {
    return item.is_component() && item.props().class_ == c;
}

// A space that is already set wins, so these rules never overwrite an earlier amount. Items that
// are not components are ignored.
void set_right(MathItem& l, double amount) noexcept {
    if (l.is_component() && !l.props().has_right_space()) l.props().right_space = amount;
}
void set_left(MathItem& r, double amount) noexcept {
    if (r.is_component() && !r.props().has_left_space()) r.props().left_space = amount;
}

// Fence class always keeps a written space. The flag counts only for an unset, Normal or
// Alphabetic class, so a flagged binary operator does not keep one.
bool keeps_space(const MathItem& item) noexcept {
    if (!item.is_component()) return false;
    const auto c = item.props().class_;
    if (c == MathClass::Fence) return true;
    return item.props().keeps_spaces && (!c || *c == MathClass::Normal || *c == MathClass::Alphabetic);
}

// The index of the last item that is not passed over, or size when none.
std::size_t last_relevant(const ItemRun& items) noexcept {
    // The decrement inside the test lets an unsigned index run down to 0 without wrapping.
    for (std::size_t i = items.size(); i-- > 0;)
        if (!passed_over(items[i])) return i;
    return items.size();
}

// An em part that is not finite counts as 0, and so does a sum that is not a number, which keeps
// the comparison of two weak spacings well defined. For 2pt + 0.5em at a 10pt font the extent is
// 7pt.
double spacing_extent(const SpacingPayload& s) noexcept {
    double em = s.amount.em.get() * s.font_size;
    if (!std::isfinite(em)) em = 0.0;
    const double sum = s.amount.abs.to_raw() + em;
    return std::isnan(sum) ? 0.0 : sum;
}

bool is_weak_spacing(const MathItem& item) noexcept {
    const auto* s = item.get_if<SpacingPayload>();
    return s && s->weak;
}

}  // namespace

namespace {

// True when the held-back space survives.
bool spacing_keeps_space(MathItem& left, MathItem& right) {
    // The first matching rule decides, so the order carries meaning. The amounts are stored on the
    // items, and a held-back space survives only at the last line.
    if (own_class_is(right, MathClass::Punctuation)) return false;
    const MathClass lc = left_class(left);
    const MathClass rc = right_class(right);
    if (lc == MathClass::Opening) return false;
    // In a, b the comma gets a thin space on its right. In script size the rule is skipped, and
    // the later ones are still tried.
    if (lc == MathClass::Punctuation && !in_script_size(left)) {
        set_right(left, kThinSpace);
        return false;
    }
    if (rc == MathClass::Closing) return false;
    // Must come before the two relation rules, or adjacent relations would be pushed apart by a
    // thick space.
    if (lc == MathClass::Relation && rc == MathClass::Relation) return false;
    // For a = b the sign gets its left space here, paired with a, and its right space from the
    // next rule, paired with b. Both rules precede the binary ones, so a relation beside a binary
    // operator gives a thick space and no medium one.
    if (rc == MathClass::Relation && !in_script_size(right)) {
        set_left(right, kThickSpace);
        return false;
    }
    if (lc == MathClass::Relation && !in_script_size(left)) {
        set_right(left, kThickSpace);
        return false;
    }
    if (lc == MathClass::Binary && !in_script_size(left)) {
        set_right(left, kMediumSpace);
        return false;
    }
    if (rc == MathClass::Binary && !in_script_size(right)) {
        set_left(right, kMediumSpace);
        return false;
    }
    // Exempts a large operator directly before a delimiter from the thin space of the next rule.
    if (lc == MathClass::Large && (rc == MathClass::Fence || rc == MathClass::Opening)) return false;
    if (lc == MathClass::Large) {
        set_right(left, kThinSpace);
        return false;
    }
    if (rc == MathClass::Large) {
        set_left(right, kThinSpace);
        return false;
    }
    return keeps_space(left) || keeps_space(right);
}

}  // namespace

// May set spaces on both items even when nothing is pending; only the held-back space is subject
// to removal.
void item_spacing(MathItem& left, std::optional<MathItem>& pending, MathItem& right) {
    if (!spacing_keeps_space(left, right)) pending.reset();
}

// Moves the input into a new run while tracking two things: prev, the index of the last component
// that takes part in spacing, and pending, a space held back until its right neighbour is known. A
// space at the start has no left neighbour and is dropped, as is one still pending at the end.
ProcessedRun process_items(std::span<MathItem> input, bool drop_linebreaks, bool before_closing) {
    ProcessedRun run;
    ItemRun& items = run.items;
    items.reserve(input.size());
    std::optional<std::size_t> prev;
    std::optional<MathItem> pending;
    for (MathItem& item : input) {
        switch (item.variant()) {
            case MathItemVariant::AlignPoint:
                // Leaves prev and pending alone, so the items on both sides of the point are still
                // spaced as neighbours.
                run.has_alignment = true;
                items.push_back(std::move(item));
                break;
            case MathItemVariant::Linebreak:
                run.has_linebreak = true;
                // A dropped break is only recorded, and its neighbours are spaced as if it were
                // not there.
                if (drop_linebreaks) break;
                items.push_back(std::move(item));
                pending.reset();
                ++run.linebreak_count;
                prev.reset();
                break;
            case MathItemVariant::Tag:
                items.push_back(std::move(item));
                break;
            case MathItemVariant::Space:
                if (prev) pending.emplace(std::move(item));
                break;
            case MathItemVariant::Spacing: {
                // Explicit spacing takes the place of the automatic kind: the items around it are
                // no longer neighbours, and a held-back space is lost.
                pending.reset();
                prev.reset();
                const auto& s = *item.get_if<SpacingPayload>();
                if (!s.weak) {
                    items.push_back(std::move(item));
                    break;
                }
                const std::size_t at = last_relevant(items);
                // Weak spacing with nothing relevant before it vanishes.
                if (at == items.size()) break;
                MathItem& earlier = items[at];
                if (earlier.is(MathItemVariant::Linebreak) || earlier.is(MathItemVariant::AlignPoint)) {
                    items.push_back(std::move(item));
                } else if (is_weak_spacing(earlier)) {
                    auto& e = *earlier.get_if<SpacingPayload>();
                    // Neighbouring weak spacings merge into the larger: 3pt then 5pt leaves 5pt,
                    // in the place of the first. On a tie the earlier one stays.
                    if (spacing_extent(s) > spacing_extent(e)) {
                        e.amount = s.amount;
                        e.font_size = s.font_size;
                    }
                } else {
                    items.push_back(std::move(item));
                }
                break;
            }
            case MathItemVariant::Component: {
                MathItemProps& p = item.props();
                // Decided before the spacing below, which needs the final class. The minus in a -
                // b becomes Binary; at the start of a line or after a relation it stays Vary.
                if (p.class_ == MathClass::Vary && prev) {
                    const auto pc = items[*prev].props().class_;
                    if (!pc || *pc == MathClass::Normal || *pc == MathClass::Alphabetic ||
                        *pc == MathClass::Closing || *pc == MathClass::Fence)
                        p.class_ = MathClass::Binary;
                }
                // Never becomes prev, so the components on either side of it are spaced against
                // each other.
                if (p.transparent) {
                    items.push_back(std::move(item));
                    break;
                }
                if (prev) {
                    const bool kept = spacing_keeps_space(items[*prev], item);
                    // The space goes directly after the left item, ahead of any points or tags in
                    // between. This shifts later items, which is why prev is updated only
                    // afterwards.
                    if (pending && kept) items.insert(*prev + 1, std::move(*pending));
                    pending.reset();
                }
                prev = items.size();
                items.push_back(std::move(item));
                break;
            }
        }
    }
    std::size_t at = last_relevant(items);
    // The closing delimiter is not part of the input, so no pair rule sees the last comma in (a,);
    // its thin space is added here.
    if (before_closing && at < items.size() && own_class_is(items[at], MathClass::Punctuation) &&
        !in_script_size(items[at])) {
        set_right(items[at], kThinSpace);
        return run;
    }
    if (at < items.size() && is_weak_spacing(items[at])) items.erase(at);
    // Before a closing delimiter a trailing break is kept, so the delimiter ends up on the
    // following, empty line.
    if (before_closing) return run;
    // Searched again because the erase may have changed which item is last.
    at = last_relevant(items);
    if (at < items.size() && items[at].is(MathItemVariant::Linebreak)) {
        items.erase(at);
        // Keeps the count equal to the breaks left in the run. A line ending in one break drops to
        // 0 and is treated as a single line, while has_linebreak stays true.
        --run.linebreak_count;
    }
    return run;
}

}  // namespace morla_library::math::ir
