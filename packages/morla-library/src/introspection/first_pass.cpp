// The first pass's lookahead, offered to the compile loop's thread.
#include "morla_library/introspection/first_pass.hpp"

#include <atomic>

#include "morla_library/introspection/paged_introspector.hpp"
#include "morla_library/introspection/tag_elem.hpp"

namespace morla_library::introspection::first_pass {

using foundations::Label;
using foundations::content::Content;
using location::Location;

namespace {

// Hand-over slot between the code that builds an Offer and the code that calls claim(): `offered`
// waits to be taken, `claimed` is what was taken and what pass_given_up() asks. Both are per
// thread, so they need no lock, but an offer made on one thread cannot be claimed on another.
struct ThreadOffer {
    Lookahead* offered = nullptr;
    Lookahead* claimed = nullptr;
};

thread_local ThreadOffer offer;

}  // namespace

// What the first pass reads: questions of elements answered by `elements`
// (none: the empty introspector), questions of pages as the empty
// introspector answers them, since a guess (page 1) would have a document
// compute for a page it is not on, then again for the one it is; every
// question but the storage question `element_at` counted where asked.
class Lookahead::Answers final : public introspector::Introspector {
public:
    Answers(std::unique_ptr<const introspector::Introspector> elements, bool counted) noexcept
        : elements_(std::move(elements)), counted_(counted) {}

    // Relaxed order is enough because the number is a plain tally: no other data is published
    // through it.
    std::size_t count() const noexcept { return count_.load(std::memory_order_relaxed); }

    introspector::ContentList query(const foundations::selector::Selector& s) const override {
        return of_elements().query(s);
    }
    std::optional<Content> query_first(const foundations::selector::Selector& s) const override {
        return of_elements().query_first(s);
    }
    diag::StrResult<Content> query_unique(const foundations::selector::Selector& s) const override {
        return of_elements().query_unique(s);
    }
    diag::StrResult<Content> query_label(Label label) const override { return of_elements().query_label(label); }
    introspector::ContentList all() const override { return of_elements().all(); }
    std::size_t query_count_before(const foundations::selector::Selector& s, Location l) const override {
        return of_elements().query_count_before(s, l);
    }
    std::size_t label_count(Label label) const override { return of_elements().label_count(label); }
    std::optional<Location> locator(morla_utils::Hash128 key, Location base) const override {
        return of_elements().locator(key, base);
    }
    // Answered by the empty introspector even when `elements_` is set, so a Lookahead holding
    // realised elements still reports 0 pages and no positions.
    std::size_t pages(Location l) const override { return of_pages().pages(l); }
    std::optional<std::uint64_t> page(Location l) const override { return of_pages().page(l); }
    std::optional<introspector::PagedPosition> position(Location l) const override {
        return of_pages().position(l);
    }
    const model::numbering::Numbering* page_numbering(Location l) const override {
        return of_pages().page_numbering(l);
    }
    const Content* page_supplement(Location l) const override { return of_pages().page_supplement(l); }
    std::optional<morla_utils::CompactStr> anchor(Location l) const override { return of_pages().anchor(l); }
    std::optional<Location> document(Location l) const override { return of_pages().document(l); }
    std::optional<morla_utils::CompactStr> document_path(Location l) const override {
        return of_pages().document_path(l);
    }
    // Reads `elements_` directly instead of through of_elements(), which is what keeps this
    // question out of the count.
    const Content* element_at(Location l) const override { return elements_ ? elements_->element_at(l) : nullptr; }

private:
    const introspector::Introspector& of_elements() const noexcept {
        asked();
        return elements_ ? *elements_ : introspector::empty_introspector();
    }
    const introspector::Introspector& of_pages() const noexcept {
        asked();
        return introspector::empty_introspector();
    }
    // Runs before the answer is fetched, so a question that finds nothing counts as much as one
    // that succeeds.
    void asked() const noexcept {
        if (counted_) count_.fetch_add(1, std::memory_order_relaxed);
    }

    std::unique_ptr<const introspector::Introspector> elements_;
    bool counted_;
    // Mutable because the question methods are const, atomic so that questions asked from several
    // threads at once are all counted.
    mutable std::atomic<std::size_t> count_{0};
};

// With no elements, questions get the empty introspector's answers, and with counting on,
// questions() tells whether anything was asked at all.
Lookahead::Lookahead() : first_read_(std::make_unique<Answers>(nullptr, true)) {}
Lookahead::~Lookahead() = default;

const introspector::Introspector& Lookahead::first_read() const noexcept { return *first_read_; }
std::size_t Lookahead::questions() const noexcept { return first_read_->count(); }

// Builds an introspector from pieces that have no layout yet. Elements keep the order of the
// pieces and of the tags within them; if a location turns up twice, PagedIntrospector keeps the
// first element given for it.
std::shared_ptr<const introspector::Introspector> realised_introspector(
    std::span<const realize::StyledPiece> pieces) {
    introspector::PagedIntrospectorInput input;
    for (const realize::StyledPiece& p : pieces) {
        for (const auto& shared : tag::content_tags(*p.content)) {
            const tag::Tag& t = *shared;
            // Whatever goes into `input.elements` can be reached by queries, so elements not
            // marked findable have to be dropped here.
            if (t.kind() != tag::Tag::Kind::Start || !t.elem() || !t.marks.findable) continue;
            // The end of 0 is raised by PagedIntrospector to one past the element itself, so no
            // element encloses another and `within` selectors match nothing here. Without a key,
            // locator() finds nothing either.
            input.elements.push_back(
                introspector::PagedElement{*t.elem(), introspector::PagedPosition{}, 0, std::nullopt, t.location()});
        }
    }
    // Not counted: questions put to this introspector leave its tally at 0 and do not show up in
    // Lookahead::questions().
    return std::make_shared<Lookahead::Answers>(
        std::make_unique<introspector::PagedIntrospector>(std::move(input)), false);
}

// Saves both pointers so that offers can nest. `claimed` starts out null, so pass_given_up() is
// false inside the new offer until claim() is called, whatever an outer pass has claimed.
Offer::Offer(Lookahead* lookahead) noexcept : saved_(offer.offered), saved_claimed_(offer.claimed) {
    offer.offered = lookahead;
    offer.claimed = nullptr;
}

// Puts the outer offer's state back instead of clearing it. This works only if offers end on the
// thread that made them and in reverse order of their making, as scoped objects do.
Offer::~Offer() {
    offer.offered = saved_;
    offer.claimed = saved_claimed_;
}

// Taking the offer empties it, so one Lookahead goes to one claimant: a nested call on the same
// thread gets null. Such a call also sets `claimed` to null.
Lookahead* claim() noexcept {
    Lookahead* l = offer.offered;
    offer.offered = nullptr;
    offer.claimed = l;
    return l;
}

// False when nothing is claimed on this thread, so code running outside an offer can ask too.
bool pass_given_up() noexcept { return offer.claimed != nullptr && offer.claimed->given(); }

}  // namespace morla_library::introspection::first_pass
