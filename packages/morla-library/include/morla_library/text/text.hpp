#pragma once
// The text element: a run of text. Its styling fields live in style
// properties and come with the text layer.
#include <optional>
#include <tuple>

#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/element.hpp"
#include "morla_library/layout/dir.hpp"
#include "morla_library/text/lang.hpp"
#include "morla_library/visualize/stroke.hpp"

namespace morla_library::text {

using foundations::Str;
using foundations::content::Content;

struct TextElem {
    Str text;

    // The field indices the style readers use.
    enum Field : std::uint8_t { kText = 0, kSize, kTopEdge, kBottomEdge, kLang, kRegion, kDir, kFill };
    // Internal fields: no record, no name; only engine code sets them.
    // The byte offset of the text inside its source span (raw highlighting
    // sets it on a piece that does not start its line); absent means 0.
    static constexpr std::uint8_t kSourceOffset = 35;

    static constexpr foundations::element::ElementInfo kInfo{
        .name = "text",
        .title = "Text",
        .docs = "Customizes the look and layout of text in a variety of ways.",
        .source_path = "text",
        .type_name = "TextElem"};
    static constexpr auto kFields = std::tuple{
        foundations::element::Required<&TextElem::text, foundations::args::StrCast>{"text", "The text."},
        foundations::element::StyleOnly<layout::Length, foundations::args::TextSizeCast,
                                        [] { return layout::Length::from_abs(layout::Abs::pt(11.0)); },
                                        [](layout::Length inner, const layout::Length& outer) {
                                            return layout::Length{
                                                inner.abs + outer.abs * inner.em.get(),
                                                layout::Em(inner.em.get() * outer.em.get())};
                                        }>{"size", "The size of the glyphs."},
        foundations::element::StyleOnly<layout::TopEdge, foundations::args::TopEdgeCast,
                                        [] { return layout::TopEdge(layout::TopEdgeMetric::CapHeight); }>{
            "top-edge",
            "The top end of the conceptual frame around the text used for layout and positioning."},
        foundations::element::StyleOnly<layout::BottomEdge, foundations::args::BottomEdgeCast,
                                        [] {
                                            return layout::BottomEdge(layout::BottomEdgeMetric::Baseline);
                                        }>{
            "bottom-edge",
            "The bottom end of the conceptual frame around the text used for layout and positioning."},
        foundations::element::StyleOnly<lang::Lang, foundations::args::LangCast,
                                        [] { return lang::Lang::english(); }>{
            "lang", "An ISO 639-1/2/3 language code."},
        foundations::element::StyleOnly<std::optional<lang::Region>, foundations::args::OptionalRegionCast,
                                        [] { return std::optional<lang::Region>(); }>{
            "region", "An ISO 3166-1 alpha-2 region code."},
        foundations::element::StyleOnly<layout::TextDir, foundations::args::TextDirCast,
                                        [] { return layout::TextDir(); }>{
            "dir", "The dominant direction for text and inline objects."},
        foundations::element::StyleOnly<visualize::Paint, visualize::TextFillCast,
                                        [] { return visualize::Paint(visualize::Color()); }>{
            "fill", "A color to fill the text with."},
    };
    static morla_utils::CompactStr repr(const Content& c);
    static const void* capability(foundations::content::CapabilityId id);
};

// Content holding one text element with that text.
Content text_elem_from_str(Str text);

}  // namespace morla_library::text

MORLA_DECLARE_ELEMENT(morla_library::text::TextElem)
