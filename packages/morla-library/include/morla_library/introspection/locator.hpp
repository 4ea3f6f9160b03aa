#pragma once
// Locator: how an element being laid out finds its location. A locator is a
// local 128-bit key plus an optional link to an outer locator; the link's
// resolution is computed once, on first use, and shared by every locator
// under it. Measurement links to an anchor instead: locations handed out
// below it are matched against the real document later.
#include <array>
#include <cstdint>
#include <mutex>
#include <variant>
#include <vector>

#include "morla_library/foundations/content/location.hpp"
#include "morla_syntax/span.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/spin.hpp"

namespace morla_library::engine {
class Engine;
}

namespace morla_library::introspection::locator {

using location::Location;

// The place measurement ran: the `measure` call and the location of its
// context.
struct MeasureAnchor {
    morla_syntax::Span span;
    Location base;

    friend bool operator==(const MeasureAnchor& a, const MeasureAnchor& b) noexcept {
        return a.span.raw() == b.span.raw() && a.base == b.base;
    }
};

// A location, or the anchor of the measurement the locator lies under.
using Resolution = std::variant<Location, MeasureAnchor>;

class LocatorLink;

class Locator {
public:
    constexpr Locator() noexcept = default;
    constexpr Locator(morla_utils::Hash128 local, const LocatorLink* outer) noexcept
        : local_(local), outer_(outer) {}

    morla_utils::Hash128 local() const noexcept { return local_; }
    // The link must outlive the locator (links live on their users' stacks).
    const LocatorLink* outer() const noexcept { return outer_; }

private:
    morla_utils::Hash128 local_{};
    const LocatorLink* outer_ = nullptr;
};

class LocatorLink {
public:
    // A link to an outer locator, resolved through it.
    explicit LocatorLink(Locator outer) noexcept : kind_(outer) {}
    // The link under which `measure` lays its content out.
    explicit LocatorLink(MeasureAnchor anchor) noexcept : kind_(anchor) {}
    LocatorLink(const LocatorLink&) = delete;
    LocatorLink& operator=(const LocatorLink&) = delete;

    // Computed once, whichever thread asks first; later calls read it.
    const Resolution& resolve() const;

private:
    std::variant<Locator, MeasureAnchor> kind_;
    mutable morla_utils::SpinOnce once_;
    mutable Resolution resolved_;
};

// No link: the local key is the location. A measurement anchor above is
// returned unchanged; a location L gives the hash of the local key followed
// by L.
Resolution locator_resolve(const Locator& locator);

// Hands out one locator per child of one parent: the n-th child with a key
// gets the hash of (key, n, the parent's local), so the same children get the
// same locations in every pass. Owned and mutated by one piece of work.
class SiblingLocator {
public:
    explicit SiblingLocator(Locator parent) noexcept : local_(parent.local()), outer_(parent.outer()) {}

    // The locator of the next child with this key.
    Locator next(morla_utils::Hash128 key);
    // `next`, resolved. Below a measurement the real document's location for
    // the key is borrowed (the base when it has none) and the borrowing is
    // recorded in the engine's sink.
    Location next_location(engine::Engine& engine, morla_utils::Hash128 key, morla_syntax::Span span);

private:
    // How often each key was asked for: open addressing over the uniform
    // keys, a slot with no uses is free (one allocation per growth, not one
    // per key). `next` counts a use as soon as it finds the slot.
    struct Slot {
        morla_utils::Hash128 key;
        std::uint64_t uses = 0;
    };
    // The first few keys inline (most parents have children of a few
    // kinds), the rest in the table.
    std::uint64_t& uses_of(morla_utils::Hash128 key);
    static constexpr std::size_t kInlineKeys = 4;
    std::array<std::pair<morla_utils::Hash128, std::uint64_t>, kInlineKeys> few_{};
    std::size_t few_len_ = 0;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    morla_utils::Hash128 local_{};
    const LocatorLink* outer_ = nullptr;
};

// A second identity derived from a location (footnote entries take variant 1).
Location location_variant(Location location, std::uint64_t n);

}  // namespace morla_library::introspection::locator
