#pragma once
// Context: where a call runs. Both parts are optional: a call outside a
// located element knows no location, and one outside realisation no styles.
// Contextual functions fail with one fixed error when a part is missing.
//
// A context is its own tracked handle: inside a memoised computation the
// copy the body was given carries the computation's recorder, and every
// question asked through the `tracked_context_*` functions is recorded with
// the hash of its answer. Copies keep the recorder, so a context handed on
// to nested calls stays tracked; a context never outlives the computation
// whose recorder it carries.
#include <optional>

#include "morla_library/foundations/content/location.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "platform_memo/memo.hpp"

namespace morla_library::foundations::styles {
struct StyleChain;
}
namespace morla_library::foundations::content {
class Content;
}
namespace morla_library::foundations::dict {
class Dict;
}
namespace morla_library::engine {
class Engine;
}
namespace morla_library::layout {
struct Length;
class Abs;
}  // namespace morla_library::layout

namespace morla_library::foundations::context {

using introspection::location::Location;

class Context : public platform_memo::Tracked<Context> {
public:
    // Knows neither location nor styles: the evaluator's default.
    Context() noexcept : Tracked(*this) {}
    // `styles`, when given, must outlive the context (chains live on their
    // callers' stacks).
    Context(std::optional<Location> location, const styles::StyleChain* styles) noexcept
        : Tracked(*this), location_(location), styles_(styles) {}

    Context(const Context& o) noexcept : Tracked(*this), location_(o.location_), styles_(o.styles_) {
        recorder_ = o.recorder_;
    }
    Context& operator=(const Context& o) noexcept {
        location_ = o.location_;
        styles_ = o.styles_;
        recorder_ = o.recorder_;
        return *this;
    }

    // The parts themselves, unrecorded: for the plain checks below and for
    // code that must not count as a dependency.
    const std::optional<Location>& location_part() const noexcept { return location_; }
    const styles::StyleChain* styles_part() const noexcept { return styles_; }

private:
    std::optional<Location> location_;
    const styles::StyleChain* styles_ = nullptr;
};

// "can only be used when context is known", with its two hints.
diag::HintedString context_error();

// The plain checks, on the parts themselves.
// Succeeds when the location or the styles are known.
diag::HintedResult<void> context_require_known(const Context& context);
// A copy of the chain handle.
diag::HintedResult<styles::StyleChain> context_require_styles(const Context& context);
diag::HintedResult<Location> context_require_location(const Context& context);

// The same three through the context as a tracked handle: inside a memoised
// computation each is recorded (known, styles, location) with the hash of the
// whole answer, success or error.
diag::HintedResult<void> tracked_context_check(const Context& context);
diag::HintedResult<styles::StyleChain> tracked_context_styles(const Context& context);
diag::HintedResult<Location> tracked_context_location(const Context& context);

// The show of the context element: calls the block's function with no
// arguments in a context of the element's location and the current styles,
// and shows the value it returns.
diag::SourceResult<content::Content> context_elem_show(const content::Content& elem, engine::Engine& engine,
                                                       const styles::StyleChain& styles);

// The extent `measure` lays out in along one axis: none (auto) is infinite; a
// length is its absolute part plus its em part at `font_size` (a non-finite
// product and a NaN total count as zero).
layout::Abs measure_extent(const std::optional<layout::Length>& given, layout::Abs font_size);

// What `measure` answers for a frame of that size: a dictionary of "width"
// then "height", each a length.
dict::Dict measure_result(layout::Abs width, layout::Abs height);

}  // namespace morla_library::foundations::context
