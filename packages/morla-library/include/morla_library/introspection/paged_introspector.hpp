#pragma once
// PagedIntrospector: the introspector of a laid-out paged document. Built
// once from the located elements in document order, then only read; its
// query cache is the only part that changes, behind reader-writer locks held
// only to look an answer up or to store one.
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "morla_library/introspection/introspector.hpp"
#include "morla_library/model/numbering.hpp"

namespace morla_library::introspection::introspector {

// One located element as layout found it.
struct PagedElement {
    Content content;  // carries its location, unless `location` is given
    PagedPosition position;
    // One past the last element laid out inside it, as an index of the
    // list given to the constructor; 0 for an element with nothing located
    // inside.
    std::size_t end = 0;
    // The key realisation located it under, when it has one.
    std::optional<morla_utils::Hash128> key;
    // Where the element was found, for one that does not carry it (shared
    // with the place it came from): answers hand it out located there.
    std::optional<Location> location;
};

// A located element and where it stands.
struct PagedPlace {
    Content content;
    PagedPosition position;
};

// The located elements with what each has beside it, each in a list of its
// own, which the introspector keeps as they come: a long table has an
// element for every cell, and a list of whole records would be a second
// copy of all of them while the introspector is made.
struct PagedElementLists {
    std::vector<PagedPlace> places;  // document order
    // Each element's location, by index (the element need not carry it).
    std::vector<Location> locations;
    // One past the last element laid out inside each, by index; 0 for one
    // with nothing located inside. Empty: none has.
    std::vector<std::uint32_t> ends;
    // The keys realisation located elements under: an element's index and
    // its key; where an index comes twice the later key holds.
    std::vector<std::pair<std::uint32_t, morla_utils::Hash128>> keys;
};

struct PagedIntrospectorInput {
    std::vector<PagedElement> elements;  // document order
    // The same elements given apart, in place of `elements`.
    PagedElementLists lists;
    // One entry per page; a page past the lists has no numbering and no
    // supplement.
    std::vector<std::optional<model::numbering::Numbering>> page_numberings;
    std::vector<Content> page_supplements;
    std::size_t page_count = 1;  // an empty document has one page
};

class PagedIntrospector : public Introspector {
public:
    // An element whose location came earlier (a header repeated on every
    // page) is kept where it first appears. Every element must carry a
    // location or be given one.
    explicit PagedIntrospector(PagedIntrospectorInput input);
    ~PagedIntrospector() override;
    PagedIntrospector(const PagedIntrospector&) = delete;
    PagedIntrospector& operator=(const PagedIntrospector&) = delete;

    ContentList query(const foundations::selector::Selector& selector) const override;
    std::optional<Content> query_first(const foundations::selector::Selector& selector) const override;
    diag::StrResult<Content> query_unique(const foundations::selector::Selector& selector) const override;
    diag::StrResult<Content> query_label(Label label) const override;
    ContentList all() const override;
    std::size_t query_count_before(const foundations::selector::Selector& selector,
                                   Location location) const override;
    std::size_t label_count(Label label) const override;
    std::optional<Location> locator(morla_utils::Hash128 key, Location base) const override;
    std::size_t pages(Location location) const override;
    std::optional<std::uint64_t> page(Location location) const override;
    std::optional<PagedPosition> position(Location location) const override;
    const model::numbering::Numbering* page_numbering(Location location) const override;
    const Content* page_supplement(Location location) const override;
    std::optional<morla_utils::CompactStr> anchor(Location location) const override;
    std::optional<Location> document(Location location) const override;
    std::optional<morla_utils::CompactStr> document_path(Location location) const override;
    const Content* element_at(Location location) const override;

    // Elements kept, in document order.
    std::size_t element_count() const noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace morla_library::introspection::introspector
