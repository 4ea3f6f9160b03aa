// The numbered list: its default numbering, the deprecated array children,
// the numbers of the enclosing items and the formatting of one number.
#include "morla_library/model/enum.hpp"

#include "morla_library/casts/elem_casts.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/styles/styles.hpp"

// Supplies the numbered list with its construction, its default pattern and the helpers that
// number its items. The numbers of enclosing items travel through the style chain: each is put
// there as one property and later collected into a list, outermost first. For a single item, a
// pattern is first cut down to the piece for its level, and that smaller pattern then formats the
// one number.
MORLA_DEFINE_ELEMENT(morla_library::model::enum_::EnumItem)
MORLA_DEFINE_ELEMENT(morla_library::model::enum_::EnumElem)

namespace morla_library::model::enum_ {

namespace fnd = foundations;

// Allocated once and not freed, so the reference stays valid until the program ends. The pattern
// is a fixed valid text, so value() cannot fail.
const numbering::Numbering& enum_default_numbering() {
    static const numbering::Numbering* const pattern =
        new numbering::Numbering(numbering::numbering_pattern_parse("1.").value());
    return *pattern;
}

diag::SourceResult<Content> EnumElem::construct(engine::Engine& engine, ar::Args& args) {
    namespace d = fnd::element::detail;
    EnumElem e;
    MORLA_TRY((d::construct_field<EnumElem, 0>(e, args)));
    MORLA_TRY((d::construct_field<EnumElem, 1>(e, args)));
    MORLA_TRY((d::construct_field<EnumElem, 2>(e, args)));
    MORLA_TRY((d::construct_field<EnumElem, 3>(e, args)));
    MORLA_TRY((d::construct_field<EnumElem, 4>(e, args)));
    MORLA_TRY((d::construct_field<EnumElem, 5>(e, args)));
    MORLA_TRY((d::construct_field<EnumElem, 6>(e, args)));
    MORLA_TRY((d::construct_field<EnumElem, 7>(e, args)));
    MORLA_TRY((d::construct_field<EnumElem, 8>(e, args)));
    // The check has to run before field 9 is built, while the arguments for the children are still
    // in args.
    fnd::elem_casts::warn_array_children(engine, args, "enum", "enum.item(number)[body]");
    MORLA_TRY((d::construct_field<EnumElem, 9>(e, args)));
    return fnd::content::content_new(std::move(e));
}

fnd::scope::Scope EnumElem::scope() {
    fnd::scope::Scope s;
    s.define_func("item", fnd::func::Func::element(fnd::content::element_of<EnumItem>()));
    return s;
}

// Reads back what enum_parents_property stored. For an item inside item 3 of a list inside item 1,
// the walk yields 3 then 1, and the result is {1, 3}.
std::vector<std::uint64_t> enum_parents_from_styles(const fnd::styles::StyleChain& chain) {
    std::vector<std::uint64_t> parents;
    fnd::styles::style_chain_each<std::uint64_t>(chain, fnd::content::element_of<EnumElem>(),
                                                 EnumElem::kParentsIndex, [&](std::uint64_t n) {
                                                     parents.push_back(n);
                                                     // Returning true keeps the walk going, so the
                                                     // numbers of outer lists are collected too and not
                                                     // just the innermost.
                                                     return true;
                                                 });
    // Walked newest first; outermost first is wanted.
    std::reverse(parents.begin(), parents.end());
    return parents;
}

fnd::styles::Property enum_parents_property(std::uint64_t number) {
    return fnd::styles::Property::make<std::uint64_t>(fnd::content::element_of<EnumElem>(),
                                                      EnumElem::kParentsIndex, number);
}

// Keeps the first piece's prefix and the pattern's suffix but takes the kind from the item's
// level. For "(1.a)", level 0 gives "(1)" and level 1 gives "(a)". Deeper levels reuse the last
// piece, so level 5 also gives "(a)". A pattern without pieces keeps only its suffix; the check
// also stops size() - 1 from wrapping around.
numbering::NumberingPattern enum_item_pattern(const numbering::NumberingPattern& pattern, std::size_t level) {
    numbering::NumberingPattern one;
    one.suffix = pattern.suffix;
    if (!pattern.pieces.empty()) {
        const numbering::NumberingPiece& piece = pattern.pieces[std::min(level, pattern.pieces.size() - 1)];
        one.pieces.push_back(numbering::NumberingPiece{pattern.pieces[0].prefix, piece.kind});
    }
    return one;
}

fnd::Str enum_item_number_format(const numbering::NumberingPattern& item_pattern, engine::Engine& engine,
                                 morla_syntax::Span span, std::uint64_t n) {
    // One number is enough, as the item pattern has at most one piece.
    const std::uint64_t numbers[] = {n};
    // With an engine a number the kind cannot write is warned about, so
    // formatting does not fail.
    return numbering::numbering_pattern_format(item_pattern, numbers, &engine, span).value();
}

}  // namespace morla_library::model::enum_
