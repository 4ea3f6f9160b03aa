/*
 * Builds the fixtures that inline layout tests run on and turns results into strings and lists
 * that are easy to compare. A test fills Children with content under a Styled chain, then hands
 * them with a TestEngine to lay_out for finished lines, or to Prepared to stop before lines are
 * built. TestEngine and Children hold pointers into their own members, so they are used where they
 * were built. Engines share one font world, but each has its own sink.
 */
#include "inline_test_support.hpp"

#include "morla_library/text/font/model.hpp"

namespace inline_test {

TestWorld::TestWorld() {
    const auto& embedded = morla_kit::fonts::embedded_font_set();
    // Embedded faces go into the empty set before the system ones, so that index i, when each face
    // loads, names the same face in both sets for answer_for.
    for (std::size_t i = 0; i < embedded->size(); ++i) {
        if (auto f = embedded->font(i)) set_.push_loaded(*f);
        for (const std::string& family : embedded->book().answers_for(i)) set_.answer_for(i, family);
    }
    // A file that does not load is skipped, so Arabic or Hebrew fallback depends on the machine's
    // fonts.
    for (const char* path : {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf"})
        if (auto f = morla_kit::fonts::load_font(path, 0)) set_.push_loaded(*f);
}

TestWorld::TestWorld(const std::vector<ml::text::font::FontData>& faces) {
    for (const auto& f : faces) set_.push_loaded(f);
}

morla_utils::Result<morla_syntax::Source, ml::world::FileError> TestWorld::source(
    morla_syntax::path::PathId) const {
    return morla_utils::err(ml::world::FileError{});
}

const TestWorld& test_world() {
    // Initialised once even when several threads arrive first, and never deleted, so it stays
    // valid during static destruction.
    static const TestWorld* w = new TestWorld();
    return *w;
}

namespace {
ml::diag::SourceResult<ml::layout::frame::Frame> empty_layout(ml::engine::Engine&, const Content&,
                                                              const ml::introspection::locator::Locator&,
                                                              const StyleChain&,
                                                              const ml::layout::Size& region, bool expand_x,
                                                              bool expand_y) {
    // A 100 by 50 pt region that expands only in x gives a frame of 100 by 8 pt.
    return ml::layout::frame::Frame::soft(
        ml::layout::Size{expand_x ? region.x : Abs::pt(20), expand_y ? region.y : Abs::pt(8)});
}
}  // namespace

TestEngine::TestEngine() {
    // These addresses are of this object's own members: a copy would still point at the first
    // one's routines and sink.
    routines.layout_frame = &empty_layout;
    engine.routines = &routines;
    engine.world = &test_world();
    engine.sink = &sink;
}

Styled::Styled(double size_pt, std::string family) {
    ml::text::text_set_size_property(styles, ml::text::TextSize::from_abs(Abs::pt(size_pt)));
    ml::text::text_set_font_property(styles,
                                     ml::text::FontList{ml::text::font::font_family_from_name(family)});
    chain = StyleChain(styles, nullptr);
}

void Styled::push(ml::foundations::styles::Property p) {
    styles.push(std::move(p));
    // Made anew after the change; code that pushes on styles directly has to do this too.
    chain = StyleChain(styles, nullptr);
}

void Children::text(std::string_view s, const StyleChain& chain) {
    push(ml::text::text_elem_from_str(ml::foundations::Str(s)), chain);
}

void Children::push(Content c, const StyleChain& chain) {
    contents.push_back(std::move(c));
    // Growing a deque at its end leaves its elements in place, so the addresses in earlier pieces
    // stay valid; a vector could move them.
    pieces.push_back({&contents.back(), &chains.emplace_back(chain)});
}

ml::layout::Fragment lay_out(TestEngine& te, const Children& children, const StyleChain& shared,
                             double width_pt, morla_layout::inline_layout::ParBase base) {
    auto r = morla_layout::inline_layout::layout_inline(
        te.engine, children.pieces, {}, shared, Abs::pt(width_pt), Abs::pt(1000), false,
        morla_layout::inline_layout::ParSituation::Other, base);
    // An error becomes an empty fragment, which callers notice by counting lines.
    if (r.is_err()) return {};
    return std::move(r).value();
}

// Members are initialised in the order the class declares them: collected reads config, and p
// reads both.
Prepared::Prepared(TestEngine& te, const Children& children, const StyleChain& shared,
                   morla_layout::inline_layout::ParBase base)
    : config(morla_layout::inline_layout::inline_config(shared, children.pieces, base, std::nullopt)),
      collected(std::move(morla_layout::inline_layout::collect(children.pieces, te.engine, {}, config,
                                                               Abs::pt(1000), Abs::pt(1000))
                              .value())),
      p(morla_layout::inline_layout::prepare(te.engine, config, collected.text, collected.segments,
                                             collected.spans)) {}

std::string opportunities(const morla_layout::inline_layout::Preparation& p) {
    using morla_layout::inline_layout::Breakpoint;
    std::string out;
    // Entries are parted by one space, as in "3:N 8:H2/3 12:M".
    morla_layout::inline_layout::break_opportunities(p, [&](std::size_t at, Breakpoint bp) {
        if (!out.empty()) out += ' ';
        out += std::to_string(at) + ':';
        if (bp.is_mandatory())
            out += 'M';
        else if (bp.is_hyphen())
            out += 'H' + std::to_string(bp.before) + '/' + std::to_string(bp.after);
        else
            out += 'N';
    });
    return out;
}

namespace {
void walk(const ml::layout::frame::Frame& f, std::vector<const ml::layout::frame::TextItem*>& out) {
    for (const auto& e : f.entries()) {
        if (const auto* t = e.item.get_if<ml::layout::frame::TextItem>()) out.push_back(t);
        // Descending on the spot keeps a group's texts between those before and after it.
        if (const auto* g = e.item.get_if<ml::layout::frame::GroupItem>()) walk(g->frame, out);
    }
}
}  // namespace

// The pointers lead into the frame, which must outlive them.
std::vector<const ml::layout::frame::TextItem*> text_items(const ml::layout::frame::Frame& frame) {
    std::vector<const ml::layout::frame::TextItem*> out;
    walk(frame, out);
    return out;
}

std::string frame_text(const ml::layout::frame::Frame& frame) {
    std::string s;
    // Nothing is put between items: "ab" and "cd" give "abcd".
    for (const auto* t : text_items(frame)) s += std::string(t->text.view());
    return s;
}

}  // namespace inline_test
