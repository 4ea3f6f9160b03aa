#pragma once
// Introspector: what the previous layout pass knows about the document, as
// the sixteen questions that evaluation, realisation, layout and the
// convergence check ask of it. An interface, so that the first pass can run
// against one that knows nothing and later passes against the laid-out
// document.
//
// Every question is const and may be asked from several threads at once.
// Lists come back as shared views: answering, caching and narrowing a list
// (`before`, `after`) copies no element.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/geometry/geometry.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::selector {
class Selector;
}
namespace morla_library::model::numbering {
class Numbering;
}

namespace morla_library::introspection::introspector {

using foundations::Label;
using foundations::content::Content;
using location::Location;

// Where an element was laid out: its page (from 1) and its point on it.
struct PagedPosition {
    std::uint64_t page = 1;
    layout::Point point;

    friend bool operator==(const PagedPosition&, const PagedPosition&) noexcept = default;
    template <int C, int D>
    void hash_into(morla_utils::SipHasher<C, D>& h) const noexcept {
        h.write_u64(page);
        point.hash_into(h);
    }
};

// Elements in document order, each with its index in the introspector's
// element list (what `before`, `after`, `and` and `within` search by).
struct ElementRun : morla_utils::RefCounted {
    std::vector<Content> items;
    std::vector<std::uint32_t> indices;  // ascending, one per item

    // The hash of the whole run, computed once: a cached query answer is
    // hashed by every memoised step that validates against it.
    morla_utils::Hash128 hash() const;
    // The hash of what a count over the run reads of it, computed once: the
    // length, then each element's counter update, location and span, not
    // its other fields (a heading's text or shown number).
    morla_utils::Hash128 counted_hash() const;

private:
    foundations::content::HashCell hash_;
    foundations::content::HashCell counted_;
};

// A view of a range of a shared run. Copies share the run.
class ContentList {
public:
    ContentList() = default;
    explicit ContentList(morla_utils::Arc<ElementRun> run) noexcept;
    ContentList(morla_utils::Arc<ElementRun> run, std::size_t begin, std::size_t end) noexcept
        : run_(std::move(run)), begin_(begin), end_(end) {}

    std::size_t size() const noexcept { return end_ - begin_; }
    bool empty() const noexcept { return begin_ == end_; }
    const Content& operator[](std::size_t i) const noexcept { return run_->items[begin_ + i]; }
    std::uint32_t index(std::size_t i) const noexcept { return run_->indices[begin_ + i]; }
    const Content* begin() const noexcept { return run_ ? run_->items.data() + begin_ : nullptr; }
    const Content* end() const noexcept { return run_ ? run_->items.data() + end_ : nullptr; }
    // The same elements from `from` to `to` (relative to this view).
    ContentList slice(std::size_t from, std::size_t to) const noexcept {
        return ContentList(run_, begin_ + from, begin_ + to);
    }
    // Position of the first element whose index is not below `index`.
    std::size_t lower_bound(std::uint32_t index) const noexcept;
    // Whether an element with that index is in the view.
    bool contains_index(std::uint32_t index) const noexcept;

    // The length, then each element's content hash.
    void hash_into(morla_utils::Hasher& h) const;
    morla_utils::Hash128 hash128() const;
    // What a count over the view reads of it (see `ElementRun::counted_hash`).
    morla_utils::Hash128 counted_hash128() const;

private:
    morla_utils::Arc<ElementRun> run_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// The only failures of the questions, as the callers show them.
inline constexpr std::string_view kNoMatch = "selector does not match any element";
inline constexpr std::string_view kMultipleMatches = "selector matches multiple elements";
inline constexpr std::string_view kNoSuchElement = "element does not exist in the document";
// "label `<x>` does not exist in the document"
morla_utils::CompactStr label_missing_message(Label label);
// "label `<x>` occurs multiple times in the document"
morla_utils::CompactStr label_repeated_message(Label label);

class Introspector {
public:
    virtual ~Introspector();

    // Told from every other introspector of the process, freed or not:
    // what was read of one is known to be its own by this alone.
    std::uint64_t serial() const noexcept { return serial_; }

    // Every element the selector matches, in document order.
    virtual ContentList query(const foundations::selector::Selector& selector) const = 0;
    virtual std::optional<Content> query_first(const foundations::selector::Selector& selector) const = 0;
    // The one match, or one of the failures above.
    virtual diag::StrResult<Content> query_unique(const foundations::selector::Selector& selector) const = 0;
    virtual diag::StrResult<Content> query_label(Label label) const = 0;
    // Every element that carries a label.
    virtual ContentList all() const = 0;
    // How many matches lie before the location, one at it counted; all of
    // them for a location the introspector does not know.
    virtual std::size_t query_count_before(const foundations::selector::Selector& selector,
                                           Location location) const = 0;
    virtual std::size_t label_count(Label label) const = 0;
    // The location of the element that most closely matches one located
    // during measurement: its 128-bit key, preferring the first at or after
    // `base`. None when nothing matches.
    virtual std::optional<Location> locator(morla_utils::Hash128 key, Location base) const = 0;
    virtual std::size_t pages(Location location) const = 0;
    virtual std::optional<std::uint64_t> page(Location location) const = 0;
    virtual std::optional<PagedPosition> position(Location location) const = 0;
    // Owned by the introspector.
    virtual const model::numbering::Numbering* page_numbering(Location location) const = 0;
    virtual const Content* page_supplement(Location location) const = 0;
    virtual std::optional<morla_utils::CompactStr> anchor(Location location) const = 0;
    virtual std::optional<Location> document(Location location) const = 0;
    virtual std::optional<morla_utils::CompactStr> document_path(Location location) const = 0;
    // The element kept at the location as its start tag held it, for one
    // placed anew to share when the two are equal: not a question whose
    // answer anything depends on, so callers read it untracked. Owned by
    // the introspector; none by default.
    virtual const Content* element_at(Location location) const;

protected:
    Introspector() noexcept;
    // A copy or an assignment is another introspector.
    Introspector(const Introspector&) noexcept : Introspector() {}
    Introspector& operator=(const Introspector&) noexcept;

private:
    std::uint64_t serial_;
};

// Knows nothing: the introspector of a first pass and of `eval`.
class EmptyIntrospector : public Introspector {
public:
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
};

// The one empty introspector.
const EmptyIntrospector& empty_introspector() noexcept;

}  // namespace morla_library::introspection::introspector
