#pragma once
// The introspector's questions asked through the engine's tracked handle:
// `introspection::ask(engine.introspector).query(selector)`. Inside memoised
// work each question is recorded with the hash of its answer, so a cached
// result is reused only while the answers stay the same.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::introspection {

class IntrospectorQuestions {
public:
    // Panics on an engine without an introspector.
    explicit IntrospectorQuestions(const engine::TrackedIntrospector& tracked);

    // The sixteen questions of the introspector, in its order.
    introspector::ContentList query(const foundations::selector::Selector& selector) const;
    std::optional<foundations::content::Content> query_first(
        const foundations::selector::Selector& selector) const;
    diag::StrResult<foundations::content::Content> query_unique(
        const foundations::selector::Selector& selector) const;
    diag::StrResult<foundations::content::Content> query_label(foundations::Label label) const;
    introspector::ContentList all() const;
    std::size_t query_count_before(const foundations::selector::Selector& selector,
                                   location::Location location) const;
    std::size_t label_count(foundations::Label label) const;
    std::optional<location::Location> locator(morla_utils::Hash128 key, location::Location base) const;
    std::size_t pages(location::Location location) const;
    std::optional<std::uint64_t> page(location::Location location) const;
    std::optional<introspector::PagedPosition> position(location::Location location) const;
    const model::numbering::Numbering* page_numbering(location::Location location) const;
    const foundations::content::Content* page_supplement(location::Location location) const;
    std::optional<morla_utils::CompactStr> anchor(location::Location location) const;
    std::optional<location::Location> document(location::Location location) const;
    std::optional<morla_utils::CompactStr> document_path(location::Location location) const;

    // `query`, for a count over the elements: recorded by what a count reads
    // of them (`ContentList::counted_hash128`), so a reader of it stays valid
    // while the elements change only in what no count reads.
    introspector::ContentList query_counted(const foundations::selector::Selector& selector) const;

private:
    const engine::TrackedIntrospector& tracked_;
};

inline IntrospectorQuestions ask(const engine::TrackedIntrospector& tracked) {
    return IntrospectorQuestions(tracked);
}

}  // namespace morla_library::introspection
