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

struct ThreadOffer {
    Lookahead* offered = nullptr;
    Lookahead* claimed = nullptr;
};

thread_local ThreadOffer offer;

}  // namespace

// The empty introspector's answers, each question counted (the storage
// question `element_at` is none).
class Lookahead::Counting final : public introspector::Introspector {
public:
    std::size_t count() const noexcept { return count_.load(std::memory_order_relaxed); }

    introspector::ContentList query(const foundations::selector::Selector& s) const override {
        return asked().query(s);
    }
    std::optional<Content> query_first(const foundations::selector::Selector& s) const override {
        return asked().query_first(s);
    }
    diag::StrResult<Content> query_unique(const foundations::selector::Selector& s) const override {
        return asked().query_unique(s);
    }
    diag::StrResult<Content> query_label(Label label) const override { return asked().query_label(label); }
    introspector::ContentList all() const override { return asked().all(); }
    std::size_t query_count_before(const foundations::selector::Selector& s, Location l) const override {
        return asked().query_count_before(s, l);
    }
    std::size_t label_count(Label label) const override { return asked().label_count(label); }
    std::optional<Location> locator(morla_utils::Hash128 key, Location base) const override {
        return asked().locator(key, base);
    }
    std::size_t pages(Location l) const override { return asked().pages(l); }
    std::optional<std::uint64_t> page(Location l) const override { return asked().page(l); }
    std::optional<introspector::PagedPosition> position(Location l) const override { return asked().position(l); }
    const model::numbering::Numbering* page_numbering(Location l) const override {
        return asked().page_numbering(l);
    }
    const Content* page_supplement(Location l) const override { return asked().page_supplement(l); }
    std::optional<morla_utils::CompactStr> anchor(Location l) const override { return asked().anchor(l); }
    std::optional<Location> document(Location l) const override { return asked().document(l); }
    std::optional<morla_utils::CompactStr> document_path(Location l) const override {
        return asked().document_path(l);
    }

private:
    const introspector::Introspector& asked() const noexcept {
        count_.fetch_add(1, std::memory_order_relaxed);
        return introspector::empty_introspector();
    }
    mutable std::atomic<std::size_t> count_{0};
};

Lookahead::Lookahead() : first_read_(std::make_unique<Counting>()) {}
Lookahead::~Lookahead() = default;

const introspector::Introspector& Lookahead::first_read() const noexcept { return *first_read_; }
std::size_t Lookahead::questions() const noexcept { return first_read_->count(); }

namespace {

// The located elements in order, where they stand unknown: a question of a
// page is answered as the empty introspector answers it, since a guess
// (page 1) would have a document compute for a page it is not on, then
// again for the one it is.
class Located final : public introspector::Introspector {
public:
    explicit Located(introspector::PagedIntrospectorInput input) : elements_(std::move(input)) {}

    introspector::ContentList query(const foundations::selector::Selector& s) const override {
        return elements_.query(s);
    }
    std::optional<Content> query_first(const foundations::selector::Selector& s) const override {
        return elements_.query_first(s);
    }
    diag::StrResult<Content> query_unique(const foundations::selector::Selector& s) const override {
        return elements_.query_unique(s);
    }
    diag::StrResult<Content> query_label(Label label) const override { return elements_.query_label(label); }
    introspector::ContentList all() const override { return elements_.all(); }
    std::size_t query_count_before(const foundations::selector::Selector& s, Location l) const override {
        return elements_.query_count_before(s, l);
    }
    std::size_t label_count(Label label) const override { return elements_.label_count(label); }
    std::optional<Location> locator(morla_utils::Hash128 key, Location base) const override {
        return elements_.locator(key, base);
    }
    std::size_t pages(Location l) const override { return unknown().pages(l); }
    std::optional<std::uint64_t> page(Location l) const override { return unknown().page(l); }
    std::optional<introspector::PagedPosition> position(Location l) const override {
        return unknown().position(l);
    }
    const model::numbering::Numbering* page_numbering(Location l) const override {
        return unknown().page_numbering(l);
    }
    const Content* page_supplement(Location l) const override { return unknown().page_supplement(l); }
    std::optional<morla_utils::CompactStr> anchor(Location l) const override { return unknown().anchor(l); }
    std::optional<Location> document(Location l) const override { return unknown().document(l); }
    std::optional<morla_utils::CompactStr> document_path(Location l) const override {
        return unknown().document_path(l);
    }
    const Content* element_at(Location l) const override { return elements_.element_at(l); }

private:
    static const introspector::Introspector& unknown() noexcept { return introspector::empty_introspector(); }
    introspector::PagedIntrospector elements_;
};

}  // namespace

std::shared_ptr<const introspector::Introspector> realised_introspector(
    std::span<const realize::StyledPiece> pieces) {
    introspector::PagedIntrospectorInput input;
    for (const realize::StyledPiece& p : pieces) {
        for (const auto& shared : tag::content_tags(*p.content)) {
            const tag::Tag& t = *shared;
            if (t.kind() != tag::Tag::Kind::Start || !t.elem() || !t.marks.findable) continue;
            input.elements.push_back(
                introspector::PagedElement{*t.elem(), introspector::PagedPosition{}, 0, std::nullopt, t.location()});
        }
    }
    return std::make_shared<Located>(std::move(input));
}

Offer::Offer(Lookahead* lookahead) noexcept : saved_(offer.offered), saved_claimed_(offer.claimed) {
    offer.offered = lookahead;
    offer.claimed = nullptr;
}

Offer::~Offer() {
    offer.offered = saved_;
    offer.claimed = saved_claimed_;
}

Lookahead* claim() noexcept {
    Lookahead* l = offer.offered;
    offer.offered = nullptr;
    offer.claimed = l;
    return l;
}

bool pass_given_up() noexcept { return offer.claimed != nullptr && offer.claimed->given(); }

}  // namespace morla_library::introspection::first_pass
