// Glyph, number and text items.
#include "math/items.hpp"

#include <string>

#include "inline/util.hpp"
#include "math/fragment/font_math.hpp"
#include "math/fragment/glyph.hpp"
#include "math/run.hpp"
#include "morla_layout/inline/paragraph.hpp"
#include "morla_library/foundations/content/content.hpp"
#include "morla_library/math/ir/style.hpp"
#include "morla_library/text/text.hpp"
#include "morla_timing/timing.hpp"
#include "morla_utils/utf8.hpp"
#include "runeset/math_style.hpp"

namespace morla_layout::math {

namespace fs = lib::foundations::styles;

namespace {

// Dotless i and j, plain (0x131, 0x237) and as italic math letters (0x1D6A4, 0x1D6A5);
// layout_glyph_item folds each pair back to its dotted letter.
bool is_dotless(char32_t c) noexcept { return c == 0x131 || c == 0x237 || c == 0x1D6A4 || c == 0x1D6A5; }

// The tag packed as four ASCII bytes, first letter highest: 0x64 is 'd', 0x74 't', 0x6C 'l', 0x73
// 's'.
constexpr std::uint32_t kDtls = 0x64746C73;  // 'dtls'

// The array bound of 5 admits only four-letter tags plus their terminator, so a tag of another
// length fails to compile. The value 1 switches the feature on.
lib::text::FontFeatures one_feature(const char (&tag)[5]) {
    lib::text::FontFeatures f;
    f.push_back({lib::text::font::font_tag(tag), 1});
    return f;
}

}  // namespace

// Settles the features, the text and the class first, since construct_glyph shapes and stretches
// from all three, then pushes at most one fragment to the context.
SourceResult<void> layout_glyph_item(const lib::math::ir::GlyphItem& glyph, MathContext& ctx,
                                     const StyleChain& styles, const MathItem& item) {
    morla_timing::TimingScope timing("math glyph layout", item.props().span.raw());
    // Each chain links to the one before it by address: one variable each.
    fs::Styles flac_styles;
    if (glyph.flac) lib::text::text_set_features_property(flac_styles, one_feature("flac"));
    const StyleChain with_flac = glyph.flac ? styles.chain(flac_styles) : styles;
    StyleChain chain = with_flac;
    const std::string_view original = glyph.text.view();
    std::string rewritten;
    std::string_view text = original;
    fs::Styles dtls_styles;
    bool dotless = false;
    // One dotless character anywhere in the text is enough, so the scan stops at the first. A
    // decoded length of zero still advances by one byte, which keeps the loop from hanging.
    for (std::size_t i = 0; i < original.size() && !dotless;) {
        std::size_t len = 0;
        dotless = is_dotless(morla_utils::utf8::decode(original, i, len));
        i += len ? len : 1;
    }
    // Without the feature in the font, the text keeps its dotless characters and is shaped as it
    // stands. With it, the dotted letters are written instead and the font substitutes their
    // dotless forms.
    if (dotless && font_has_gsub_feature(ctx.font(), kDtls)) {
        lib::text::text_set_features_property(dtls_styles, one_feature("dtls"));
        chain = with_flac.chain(dtls_styles);
        // The dotted letters are plain 'i' and 'j', so the math alphabet, bold and italic have to
        // be applied again here. Every other character of the text passes through the same
        // styling.
        const lib::math::equation::MathStyleState st = lib::math::equation::math_style_state(styles);
        const auto variant = st.alphabet.value_or(runeset::MathVariant::Serif);
        for (std::size_t i = 0; i < original.size();) {
            std::size_t len = 0;
            char32_t c = morla_utils::utf8::decode(original, i, len);
            i += len ? len : 1;
            if (c == 0x131 || c == 0x1D6A4) c = U'i';
            if (c == 0x237 || c == 0x1D6A5) c = U'j';
            const runeset::MathStyle style = runeset::select_math_style(c, variant, st.bold, st.italic);
            for (char32_t x : runeset::styled_chars(c, style)) morla_utils::utf8::append(rewritten, x);
        }
        // This is a view into `rewritten`, which therefore must stay alive and unchanged until
        // construct_glyph has returned.
        text = rewritten;
    }
    // The stored class is shifted by one so that 0 can mean unset: a stored 1 gives the class with
    // value 0. When unset, the first character of the possibly rewritten text decides, and Normal
    // covers empty text or a character with no default class.
    MathClass own = MathClass::Normal;
    if (glyph.glyph_class != 0) {
        own = static_cast<MathClass>(glyph.glyph_class - 1);
    } else if (!text.empty()) {
        std::size_t len = 0;
        own = morla_syntax::math_class::default_math_class(morla_utils::utf8::decode(text, 0, len))
                  .value_or(MathClass::Normal);
    }
    std::optional<GlyphFragment> g =
        construct_glyph(ctx.engine, text, glyph.horizontal_stretch, glyph.vertical_stretch, chain,
                        item.props().span, own, item.props().size);
    // Text that no font can set leaves nothing in the context and is not an error.
    if (!g) return morla_utils::ok;
    // This test needs the class the glyph was constructed with, so it has to come before the next
    // assignment, which replaces that class with the item's own for spacing.
    if (g->class_ == MathClass::Large) center_on_axis(*g);
    g->class_ = item.props().class_.value_or(MathClass::Normal);
    ctx.push(std::move(*g));
    return morla_utils::ok;
}

// Shapes the number one character at a time and joins the glyphs into a single frame, so that the
// context receives one fragment and not a run of digits. A character that no font sets is skipped.
SourceResult<void> layout_number_item(const lib::math::ir::NumberPayload& number, MathContext& ctx,
                                      const StyleChain& styles, const MathItem& item) {
    morla_timing::TimingScope timing("math number layout", item.props().span.raw());
    MathRun run;
    const std::string_view text = number.text.view();
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        const char32_t c = morla_utils::utf8::decode(text, i, len);
        i += len ? len : 1;
        if (auto g = glyph_from_char(ctx.engine, styles, c, item.props().span))
            run.emplace_back(std::move(*g));
    }
    FrameFragment f = FrameFragment::from_frame(into_line_frame(std::move(run)), styles, item.props().size,
                                                item.props().class_);
    f.text_like = true;
    ctx.push_frame_fragment(std::move(f));
    return morla_utils::ok;
}

SourceResult<void> layout_text_item(const lib::math::ir::TextPayload& text, MathContext& ctx,
                                    const StyleChain& styles, const MathItem& item) {
    morla_timing::TimingScope timing("math text layout", item.props().span.raw());
    lib::text::TextElem t;
    t.text = text.text;
    const lib::foundations::content::Content content =
        lib::foundations::content::content_new(std::move(t)).spanned(item.props().span);
    // The piece holds the addresses of `content` and `styles`, so both must outlive the paragraph
    // layout below.
    std::vector<lib::realize::StyledPiece> children{{&content, &styles}};
    // Infinite width and height leave the text no edge to wrap at, which suits the single frame
    // taken from the result.
    MORLA_TRY_ASSIGN(
        lib::layout::Fragment laid,
        inline_layout::layout_paragraph(ctx.engine, children, lib::introspection::locator::Locator(), styles,
                                        Abs::inf(), Abs::inf(), false));
    Frame frame = lib::layout::fragment_into_single_frame(std::move(laid));
    FrameFragment f =
        FrameFragment::from_frame(std::move(frame), styles, item.props().size, item.props().class_);
    f.text_like = true;
    ctx.push_frame_fragment(std::move(f));
    return morla_utils::ok;
}

}  // namespace morla_layout::math
