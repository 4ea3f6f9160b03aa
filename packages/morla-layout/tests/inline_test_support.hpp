#pragma once
// A world of the built-in fonts (and two system faces for Arabic and
// Hebrew), an engine over it, and builders of paragraph children.
#include <deque>
#include <string>
#include <vector>

#include "morla_kit/fonts.hpp"
#include "morla_layout/inline/linebreak.hpp"
#include "morla_layout/inline/paragraph.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/layout/frame_item.hpp"
#include "morla_library/layout/spacing.hpp"
#include "morla_library/text/text.hpp"

namespace inline_test {

namespace ml = morla_library;
using ml::foundations::content::Content;
using ml::foundations::styles::StyleChain;
using ml::foundations::styles::Styles;
using ml::layout::Abs;

class TestWorld final : public ml::world::World {
public:
    TestWorld();
    // A world of these faces alone.
    explicit TestWorld(const std::vector<ml::text::font::FontData>& faces);
    morla_utils::Result<morla_syntax::Source, ml::world::FileError> source(
        morla_syntax::path::PathId) const override;
    std::optional<ml::foundations::Datetime> today(std::optional<ml::foundations::Duration>) const override {
        return std::nullopt;
    }
    const ml::text::font::FontProvider* fonts() const noexcept override { return &set_; }

private:
    morla_kit::fonts::FontSet set_;
};

const TestWorld& test_world();

// An engine over the test world with its own sink; boxes lay their bodies
// out as empty frames of the region's size on expanding axes.
struct TestEngine {
    ml::diag::Sink sink;
    ml::engine::Routines routines;
    ml::engine::Engine engine;
    TestEngine();
};

// Styles: the text size in pt and a font family, plus more properties.
struct Styled {
    Styles styles;
    StyleChain chain;
    explicit Styled(double size_pt = 10, std::string family = "source serif 4");
    Styled(const Styled&) = delete;
    void push(ml::foundations::styles::Property p);
};

// Children: each piece keeps its content alive.
struct Children {
    std::deque<Content> contents;
    std::deque<StyleChain> chains;  // a copy for each piece, which points at it
    std::vector<ml::realize::StyledPiece> pieces;
    void text(std::string_view s, const StyleChain& chain);
    void push(Content c, const StyleChain& chain);
};

// Lays a paragraph out (with a paragraph situation of Other and the base
// given) and returns the lines.
ml::layout::Fragment lay_out(TestEngine& te, const Children& children, const StyleChain& shared,
                             double width_pt, morla_layout::inline_layout::ParBase base = {});

// A prepared paragraph kept with what it borrows.
struct Prepared {
    morla_layout::inline_layout::InlineConfig config;
    morla_layout::inline_layout::Collected collected;
    morla_layout::inline_layout::Preparation p;
    Prepared(TestEngine& te, const Children& children, const StyleChain& shared,
             morla_layout::inline_layout::ParBase base = {});
    Prepared(const Prepared&) = delete;
};

// Every break opportunity as "offset:kind" (N, M, or H<before>/<after>).
std::string opportunities(const morla_layout::inline_layout::Preparation& p);

// The text of every text item of a frame, in order, also inside groups.
std::string frame_text(const ml::layout::frame::Frame& frame);
std::vector<const ml::layout::frame::TextItem*> text_items(const ml::layout::frame::Frame& frame);

}  // namespace inline_test
