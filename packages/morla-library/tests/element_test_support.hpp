#pragma once
// What element tests need: an engine with a sink and an empty introspector,
// calls of an element's constructor and set rule with the leftover check,
// and a field read as a value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/introspector.hpp"
#include "morla_library/library.hpp"
#include "native_test_support.hpp"

namespace element_test {

// The types whose natives are the elements' have them before any test runs.
inline const bool kLibraryInstalled = (morla_library::install(), true);

using morla_library::foundations::Value;
using morla_library::foundations::content::Content;
using morla_library::foundations::content::ElementRecord;
using morla_library::foundations::styles::StyleChain;
using morla_library::foundations::styles::Styles;

struct TestEngine {
    morla_library::diag::Sink sink;
    morla_library::introspection::introspector::EmptyIntrospector introspector;
    morla_library::engine::Engine engine;
    TestEngine() {
        engine.sink = &sink;
        engine.introspector = &introspector;
    }
};

// A call of the element function: construct, then the leftover check.
inline morla_library::diag::SourceResult<Content> call(const ElementRecord& elem, native_test::ArgsBuilder b,
                                                       const morla_library::world::World* world = nullptr) {
    TestEngine t;
    if (world) t.engine.world = morla_library::engine::TrackedWorld(*world);
    morla_library::foundations::args::Args args = b.build();
    auto r = elem.construct(t.engine, args);
    if (r.is_err()) return r;
    MORLA_TRY(args.finish());
    return r;
}

inline morla_library::diag::SourceResult<Styles> set_rule(const ElementRecord& elem,
                                                          native_test::ArgsBuilder b) {
    TestEngine t;
    morla_library::foundations::args::Args args = b.build();
    auto r = elem.set_rule(t.engine, args);
    if (r.is_err()) return r;
    MORLA_TRY(args.finish());
    return r;
}

template <class T>
std::string error_of(const morla_library::diag::SourceResult<T>& r) {
    return r.is_err() ? r.error()[0].message.to_string() : std::string("(no error)");
}

inline Content built(const ElementRecord& elem, native_test::ArgsBuilder b) {
    auto r = call(elem, std::move(b));
    EXPECT_TRUE(r.is_ok()) << error_of(r);
    return r.is_ok() ? r.value() : Content::empty();
}

// A field as a value: own, or resolved through `chain`.
inline std::string field(const Content& c, std::string_view name, const StyleChain* chain = nullptr) {
    const ElementRecord& e = c.elem();
    const std::optional<std::uint8_t> i = e.field_index(name);
    if (!i) return "(no field)";
    std::optional<Value> v = chain ? e.fields[*i].resolve(c, *chain) : e.fields[*i].get(c);
    return v ? native_test::repr(*v) : std::string("(unset)");
}

}  // namespace element_test
