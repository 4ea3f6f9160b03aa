#pragma once
// The element that carries a tag through realisation to the layouters,
// which turn it into a frame's tag. Only realisation makes one.
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_utils/arc.hpp"

namespace morla_library::introspection::tag {

struct TagElem {
    // Shared with the frame entry the layouters make of it: a realised
    // document's tags are not held twice while it is laid out.
    morla_utils::Arc<Tag> shared;
    // The handle realisation keeps it under, once kept (`keep_tag`): a
    // piece that refers to this handle is realisation's, which may let the
    // element go once no piece refers to it, and its handle serve another
    // tag. Neither hashed nor compared.
    const void* arena_slot = nullptr;

    TagElem() : shared(morla_utils::make_arc<Tag>()) {}
    // Moved straight into its node: realisation makes a great many.
    explicit TagElem(Tag&& t) : shared(morla_utils::make_arc<Tag>(std::move(t))) {}
    explicit TagElem(const Tag& t) : shared(morla_utils::make_arc<Tag>(t)) {}
    explicit TagElem(morla_utils::Arc<Tag> t) noexcept : shared(std::move(t)) {}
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

// Tags side by side in start and end pairs, each pair an element's, that
// realisation set aside after a group (a list's items'), carried as one
// piece: a long list sets aside tens of thousands. The layouters handle it
// as its tags one after another, each as its tag element.
struct TagRunElem {
    std::vector<morla_utils::Arc<Tag>> tags;

    static constexpr foundations::element::ElementInfo kInfo{
        .name = "tag-run",
        .title = "Tag Run",
        .docs = "Holds tags of located elements that realization set aside after a group, in pairs.",
        .source_path = "introspection/tag",
        .type_name = "TagRunElem"};
    static constexpr std::tuple<> kFields{};

    static diag::SourceResult<foundations::content::Content> construct(engine::Engine& engine,
                                                                       foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::NotLabellable>(id);
    }
    static void debug(const foundations::content::Content& c, std::string& out, bool alternate);
    void hash_internal(morla_utils::Hasher& h) const {
        h.write_u64(tags.size());
        for (const auto& t : tags) t->hash_into(h);
    }
    static bool equals(const foundations::content::Content& a, const foundations::content::Content& b);
};

// The tag as content: a new element, already prepared (realisation does
// not prepare it again), detached.
foundations::content::Content tag_to_content(Tag&& tag);
// The same, sharing the tag.
foundations::content::Content tag_to_content(morla_utils::Arc<Tag> tag);
// The tags as one run, made as `tag_to_content` makes a tag's element.
foundations::content::Content tag_run_to_content(std::vector<morla_utils::Arc<Tag>> tags);

// The tags a realised piece carries, in order: a tag element's one, each
// of a run's; none for other content.
std::span<const morla_utils::Arc<Tag>> content_tags(const foundations::content::Content& c) noexcept;
// Whether the content is a tag element or a run of them.
bool is_tag_content(const foundations::content::Content& c) noexcept;

}  // namespace morla_library::introspection::tag

MORLA_DECLARE_ELEMENT(morla_library::introspection::tag::TagElem)
MORLA_DECLARE_ELEMENT(morla_library::introspection::tag::TagRunElem)
