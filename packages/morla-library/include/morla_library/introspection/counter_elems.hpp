#pragma once
// The elements a counter's methods return: an update that takes effect
// where it is placed, and a display resolved at its own location. Neither
// can be constructed from the language.
#include <string>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/field_value.hpp"
#include "morla_library/foundations/value/smart.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/model/numbering.hpp"

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<introspection::counter::CounterKey> {
    // `page` gives the page element function, a selector its value, a string itself.
    static Value into_value(const introspection::counter::CounterKey& key);
    static bool equals(const introspection::counter::CounterKey& a,
                       const introspection::counter::CounterKey& b) {
        return a == b;
    }
    static void hash(const introspection::counter::CounterKey& key, morla_utils::Hasher& h) {
        key.hash_into(h);
    }
    static void debug(const introspection::counter::CounterKey& key, std::string& out) {
        out += introspection::counter::counter_key_debug(key);
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::introspection::counter {

// What a counter accepts as its key: a string, the page function, or a
// locatable selector (a label, an element function, a location, a selector).
struct CounterKeyCast {
    using Output = CounterKey;
    static diag::HintedResult<CounterKey> cast(Value&& v);
    static bool admits(const Value& v) noexcept;
    static foundations::cast::AcceptedTypes input();
};

struct CounterUpdateElem {
    CounterKey key = CounterKey::page();
    CounterUpdate update = CounterUpdate::step(1);

    static constexpr foundations::element::ElementInfo kInfo{.name = "counter-update",
                                                             .title = "Counter Update",
                                                             .docs = "Executes an update of a counter.",
                                                             .source_path = "introspection/counter",
                                                             .type_name = "CounterUpdateElem"};
    static constexpr auto kFields = std::tuple{
        foundations::element::Required<&CounterUpdateElem::key, CounterKeyCast>{
            "key", "The key that identifies the counter."},
    };
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id) noexcept;
    static bool equals(const Content& a, const Content& b);
    static void debug(const Content& c, std::string& out, bool alternate);
    void hash_internal(morla_utils::Hasher& h) const { update.hash_into(h); }
};

struct CounterDisplayElem {
    CounterKey counter = CounterKey::page();
    // Auto: the counted element's numbering, else "1.1".
    foundations::smart::Smart<model::numbering::Numbering> numbering;
    // Show the current and the final top-level count together.
    bool both = false;

    static constexpr foundations::element::ElementInfo kInfo{.name = "counter-display",
                                                             .title = "Counter Display",
                                                             .docs = "Executes a display of a counter.",
                                                             .source_path = "introspection/counter",
                                                             .type_name = "CounterDisplayElem"};
    static constexpr std::tuple<> kFields{};
    static diag::SourceResult<Content> construct(engine::Engine& engine, foundations::args::Args& args);
    static const void* capability(foundations::content::CapabilityId id) noexcept;
    static bool equals(const Content& a, const Content& b);
    static void debug(const Content& c, std::string& out, bool alternate);
    void hash_internal(morla_utils::Hasher& h) const;
};

}  // namespace morla_library::introspection::counter

MORLA_DECLARE_ELEMENT(morla_library::introspection::counter::CounterUpdateElem)
MORLA_DECLARE_ELEMENT(morla_library::introspection::counter::CounterDisplayElem)
