#pragma once
// A compile's first pass reads the empty introspector: what realisation
// asks of it (a heading's number, an outline's entries) comes out wrong, and
// the document takes a whole pass more to settle. The compile loop offers
// its first pass a lookahead: a layout whose realisation asked enough (see
// `worth_giving_up`) leaves here an introspector of the elements
// realisation located (in document order, their pages unknown) and gives
// the pass up before laying anything out; the loop starts the pass again,
// reading that introspector. What the pass reads is checked against what it
// makes, as for any pass: a lookahead that answers wrong costs a pass,
// never a wrong document.
#include <memory>
#include <span>

#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/introspection/introspector.hpp"

namespace morla_library::introspection::first_pass {

class Lookahead {
public:
    Lookahead();
    ~Lookahead();
    Lookahead(const Lookahead&) = delete;
    Lookahead& operator=(const Lookahead&) = delete;

    // What the first pass reads: the empty introspector's answers, with the
    // questions asked of it counted.
    const introspector::Introspector& first_read() const noexcept;
    std::size_t questions() const noexcept;

    // The layout gives the pass up for `ahead`.
    void give(std::shared_ptr<const introspector::Introspector> ahead) noexcept { ahead_ = std::move(ahead); }
    bool given() const noexcept { return ahead_ != nullptr; }
    std::shared_ptr<const introspector::Introspector> take() noexcept { return std::move(ahead_); }

    // The introspectors the lookahead offers (defined where they are made).
    class Answers;

private:
    std::unique_ptr<Answers> first_read_;
    std::shared_ptr<const introspector::Introspector> ahead_;
};

// Up to this many pieces, a realisation is made again whenever it asked:
// made twice, a short document's costs little, and the pass it saves costs
// more (prose of 10 to 500 pages: 1.6 to 2 % fewer instructions).
constexpr std::size_t kSmallRealisation = 8192;

// Whether a realisation that asked `questions` in making `pieces` pieces
// is worth making again: where few of a long document's pieces ask (a
// table of contents before a long text), giving the first pass up raised
// its peak memory more than the pass saved took off its time.
constexpr bool worth_giving_up(std::size_t questions, std::size_t pieces) noexcept {
    return questions > 0 && (pieces <= kSmallRealisation || questions * 8 >= pieces);
}

// An introspector of the findable elements that the pieces' start tags
// locate, in their order, their pages unknown.
std::shared_ptr<const introspector::Introspector> realised_introspector(
    std::span<const realize::StyledPiece> pieces);

// Offers `lookahead` (none: nothing) to the thread's layout for the scope.
class Offer {
public:
    explicit Offer(Lookahead* lookahead) noexcept;
    ~Offer();
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;

private:
    Lookahead* saved_;
    Lookahead* saved_claimed_;
};

// The lookahead offered to the thread, taken so that only the document's
// own realisation answers it; none when none is offered.
Lookahead* claim() noexcept;
// Whether the thread's pass was given up: what it made then is no answer
// for a memo to keep.
bool pass_given_up() noexcept;

}  // namespace morla_library::introspection::first_pass
