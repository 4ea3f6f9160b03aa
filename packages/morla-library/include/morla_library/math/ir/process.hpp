#pragma once
// Processing a run of math items: the classes that depend on neighbours,
// the thin, medium and thick spaces between them, which source spaces
// survive, weak spacing, and what must not end a run.
#include <cstdint>
#include <optional>
#include <span>

#include "morla_library/math/ir/item.hpp"
#include "morla_library/text/small_vec.hpp"

namespace morla_library::math::ir {

using ItemRun = text::SmallVec<MathItem, 8>;

struct ProcessedRun {
    ItemRun items;
    std::uint32_t linebreak_count = 0;  // left in `items`
    bool has_linebreak = false;         // also when dropped or removed
    bool has_alignment = false;
};

// Tags and transparent components: the look-backs of processing and the
// cell split pass over them.
inline bool passed_over(const MathItem& item) noexcept {
    return item.is(MathItemVariant::Tag) || (item.is_component() && item.props().transparent);
}

// Consumes the items (they are moved out of `input`). At the end of the
// run, trailing weak spacing goes, then a trailing line break. Before a
// closing delimiter (`before_closing`), trailing punctuation at text or
// display size gets a thin space instead, and a line break stays.
ProcessedRun process_items(std::span<MathItem> input, bool drop_linebreaks, bool before_closing = false);

// The spacing decision between the previous item `left` and the next item
// `right`; the held-back source space is left in `pending` when it survives
// and dropped otherwise.
void item_spacing(MathItem& left, std::optional<MathItem>& pending, MathItem& right);

}  // namespace morla_library::math::ir
