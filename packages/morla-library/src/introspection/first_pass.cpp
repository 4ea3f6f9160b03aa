// The first pass's lookahead, offered to the compile loop's thread.
#include "morla_library/introspection/first_pass.hpp"

#include "morla_library/introspection/paged_introspector.hpp"
#include "morla_library/introspection/tag_elem.hpp"

namespace morla_library::introspection::first_pass {

namespace {

struct ThreadOffer {
    Lookahead* offered = nullptr;
    Lookahead* claimed = nullptr;
};

thread_local ThreadOffer offer;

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
    return std::make_shared<introspector::PagedIntrospector>(std::move(input));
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
