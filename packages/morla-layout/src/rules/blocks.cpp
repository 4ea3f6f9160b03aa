// The shared pieces of the paged show rules.
#include "rules/blocks.hpp"

#include "morla_library/layout/container.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/model/par.hpp"

namespace morla_layout::rules {

namespace lib = morla_library;
namespace fc = lib::foundations::content;

Content content_block(Content body) {
    lib::layout::container::BlockElem block;
    block.body = std::optional<lib::layout::BlockBody>(std::move(body));
    return fc::content_new(std::move(block));
}

Content multi_layouter_block(Content elem, lib::layout::Layouter layouter) {
    return lib::layout::container::block_multi(std::move(elem), layouter);
}

Content single_layouter_block(Content elem, lib::layout::Layouter layouter) {
    Content block = lib::layout::container::block_single(std::move(elem), layouter);
    // A layouter of this kind fills one region only and has nothing to continue with in a next
    // one, so the block must stay whole.
    block.as_mut<lib::layout::container::BlockElem>().breakable = false;
    return block;
}

Content weak_attached_spacing(lib::layout::Length amount) {
    lib::layout::spacing::VElem v;
    v.amount = lib::layout::Spacing::rel(lib::layout::Rel::from_length(amount));
    v.weak = true;
    v.attach = true;
    return fc::content_new(std::move(v));
}

// Built on the first call and kept until the program ends, so the reference stays valid even while
// other statics are destroyed. The initialization of a local static is safe across threads.
const Content& hole() {
    static const Content* const h = [] {
        lib::layout::spacing::HElem e;
        e.amount = lib::layout::Spacing::rel(lib::layout::Rel());
        e.weak = true;
        return new Content(fc::content_new(std::move(e)));
    }();
    return *h;
}

// Kept for the whole run in the same way as the hole, so callers may hold the reference and copy
// from it.
const Content& shared_parbreak() {
    static const Content* const p = new Content(fc::content_new(lib::model::par::ParbreakElem{}));
    return *p;
}

Content marker_tag(Content body, lib::pdf::PdfMarkerKind kind) {
    lib::pdf::PdfMarkerTag tag;
    tag.body = std::move(body);
    tag.kind = kind;
    return fc::content_new(std::move(tag));
}

lib::layout::Side start_side(const StyleChain& styles) {
    using lib::layout::Side;
    const lib::layout::Dir dir = lib::layout::text_dir_from_styles(styles);
    // Looks for the side whose direction equals that of the text, which for left-to-right text is
    // Left. Callers differ in what they accept: term lists handle all four results, while the
    // bibliography treats all but Right as Left.
    for (const Side s : {Side::Left, Side::Right, Side::Top, Side::Bottom}) {
        if (lib::layout::dir_from_side(s) == dir) return s;
    }
    return Side::Left;
}

}  // namespace morla_layout::rules
