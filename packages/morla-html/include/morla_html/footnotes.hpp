#pragma once
// The elements of endnotes in HTML output: the marker the footnote rule
// leaves in the text and the container where the notes are listed, and the
// record that re-checks the container's document lookup.
#include <tuple>

#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/runtime/diag.hpp"

namespace morla_html {

// Left by the footnote rule after its mark; shows nothing.
struct FootnoteMarker {
    static constexpr morla_library::foundations::element::ElementInfo kInfo{
        .name = "footnote-marker",
        .title = "Footnote Marker",
        .docs = "Marks where the default footnote rule placed a footnote's mark.",
        .source_path = "html/footnote",
        .type_name = "FootnoteMarker"};
    static constexpr auto kFields = std::tuple{};
    static morla_library::diag::SourceResult<morla_library::foundations::content::Content> construct(
        morla_library::engine::Engine& engine, morla_library::foundations::args::Args& args);
};

// Where the document's notes are listed; the HTML document ends with one.
struct FootnoteContainer {
    static constexpr morla_library::foundations::element::ElementInfo kInfo{
        .name = "footnote-container",
        .title = "Footnote Container",
        .docs = "Where the endnotes of the document are listed.",
        .source_path = "html/footnote",
        .type_name = "FootnoteContainer"};
    static constexpr auto kFields = std::tuple{};
    static morla_library::diag::SourceResult<morla_library::foundations::content::Content> construct(
        morla_library::engine::Engine& engine, morla_library::foundations::args::Args& args);
    static const void* capability(morla_library::foundations::content::CapabilityId id) noexcept;
};

// The document lookup of a location: warns when the last two passes
// answered differently.
class DocumentIntrospection final : public morla_library::diag::Introspection {
public:
    DocumentIntrospection(morla_library::introspection::location::Location location,
                          morla_syntax::Span span) noexcept
        : location(location), span(span) {}
    const morla_library::introspection::location::Location location;
    const morla_syntax::Span span;

    static morla_utils::Hash128 kind_id();
    void debug(std::string& out) const override;
    morla_utils::Hash128 type_id() const override { return kind_id(); }
    std::optional<morla_library::diag::Diagnostic> check(
        morla_library::engine::Engine& engine,
        std::span<const morla_library::introspection::introspector::Introspector* const> history)
        const override;
    bool equals(const morla_library::diag::Introspection& other) const override;
    morla_utils::Hash128 hash() const override;
};

}  // namespace morla_html

MORLA_DECLARE_ELEMENT(morla_html::FootnoteMarker)
MORLA_DECLARE_ELEMENT(morla_html::FootnoteContainer)
