#pragma once
// Hand-built introspectors: located elements in document order, as layout
// would give them.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/introspection/paged_introspector.hpp"
#include "morla_library/library.hpp"

namespace intro_test {

// The runtime's calls into the elements are installed before any test runs.
inline const bool kLibraryInstalled = (morla_library::install(), true);

using morla_library::foundations::content::Content;
using morla_library::introspection::introspector::PagedElement;
using morla_library::introspection::introspector::PagedIntrospector;
using morla_library::introspection::introspector::PagedIntrospectorInput;
using morla_library::introspection::location::Location;

inline Location loc(std::uint64_t n) { return Location(morla_utils::Hash128{n, n + 7}); }

inline Content located(Content c, std::uint64_t id) {
    c.set_location(loc(id));
    return c;
}

// Elements on page 1 unless said otherwise.
class DocBuilder {
public:
    DocBuilder& add(Content c, std::uint64_t page = 1, double x_pt = 0, double y_pt = 0) {
        morla_library::introspection::introspector::PagedPosition pos;
        pos.page = page;
        pos.point.x = morla_library::layout::Abs::pt(x_pt);
        pos.point.y = morla_library::layout::Abs::pt(y_pt);
        input_.elements.push_back(PagedElement{std::move(c), pos, 0, std::nullopt, std::nullopt});
        return *this;
    }
    // The last element added encloses the next `n` ones.
    DocBuilder& enclosing(std::size_t n) {
        input_.elements.back().end = input_.elements.size() + n;
        return *this;
    }
    DocBuilder& key(morla_utils::Hash128 k) {
        input_.elements.back().key = k;
        return *this;
    }
    DocBuilder& pages(std::size_t n) {
        input_.page_count = n;
        return *this;
    }
    PagedIntrospectorInput& input() { return input_; }
    PagedIntrospectorInput take() { return std::move(input_); }

private:
    PagedIntrospectorInput input_;
};

// The same input with its elements given apart, as layout gives those of
// its pages: the keys in reverse document order, each after a stale key of
// the same element that it replaces.
inline PagedIntrospectorInput given_apart(PagedIntrospectorInput in) {
    auto& lists = in.lists;
    for (PagedElement& e : in.elements) {
        lists.locations.push_back(e.location ? *e.location : *e.content.location());
        lists.ends.push_back(static_cast<std::uint32_t>(e.end));
        lists.places.push_back({std::move(e.content), e.position});
    }
    for (std::size_t i = in.elements.size(); i-- > 0;) {
        const std::optional<morla_utils::Hash128> key = in.elements[i].key;
        if (!key) continue;
        lists.keys.emplace_back(static_cast<std::uint32_t>(i), morla_utils::Hash128{~key->lo, key->hi});
        lists.keys.emplace_back(static_cast<std::uint32_t>(i), *key);
    }
    in.elements.clear();
    return in;
}

// Every element on page 1, each carrying its location already.
class DocIntrospector : public PagedIntrospector {
public:
    explicit DocIntrospector(std::vector<Content> elems = {})
        : PagedIntrospector(input_of(std::move(elems))) {}

private:
    static PagedIntrospectorInput input_of(std::vector<Content> elems) {
        DocBuilder b;
        for (Content& c : elems) b.add(std::move(c));
        return b.take();
    }
};

}  // namespace intro_test
