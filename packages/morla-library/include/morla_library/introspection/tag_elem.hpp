#pragma once
// The element that carries a tag through realisation to the layouters,
// which turn it into a frame's tag. Only realisation makes one.
#include <string>
#include <tuple>

#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/element.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_utils/arc.hpp"

namespace morla_library::introspection::tag {

struct TagElem {
    // Shared with the frame entry the layouters make of it: a realised
    // document's tags are not held twice while it is laid out.
    morla_utils::Arc<Tag> shared;

    TagElem() : shared(morla_utils::make_arc<Tag>()) {}
    explicit TagElem(Tag t) : shared(morla_utils::make_arc<Tag>(std::move(t))) {}
    const Tag& tag() const noexcept { return *shared; }

    static constexpr foundations::element::ElementInfo kInfo{
        .name = "tag",
        .title = "Tag",
        .docs =
            "Holds a tag for a locatable element that was realized.\n\n"
            "All layouters handle this element; the element it holds becomes available for "
            "introspection in the next layout iteration.",
        .source_path = "introspection/tag",
        .type_name = "TagElem"};
    static constexpr std::tuple<> kFields{};

    static diag::SourceResult<foundations::content::Content> construct(engine::Engine& engine,
                                                                       foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::NotLabellable>(id);
    }
    static void debug(const foundations::content::Content& c, std::string& out, bool alternate);
    void hash_internal(morla_utils::Hasher& h) const { shared->hash_into(h); }
    static bool equals(const foundations::content::Content& a, const foundations::content::Content& b);
};

// The tag as content: a new element, already prepared (realisation does
// not prepare it again), detached.
foundations::content::Content tag_to_content(Tag tag);

// The location a tag marks: the element's for a start tag, the stored one
// for an end tag.
inline Location tag_location(const Tag& tag) noexcept { return tag.location; }

}  // namespace morla_library::introspection::tag

MORLA_DECLARE_ELEMENT(morla_library::introspection::tag::TagElem)
