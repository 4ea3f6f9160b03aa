/*
 * Describes one element to the element system through static data rather than code: `kInfo` holds
 * its name and docs, `kFields` ties its single argument to the struct's member, and `capability`
 * answers which markers it has.
 */
#pragma once
// The metadata element: a value placed in the document for queries to find,
// with no visible content.
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/value/value.hpp"

namespace morla_library::introspection::metadata {

struct MetadataElem {
    foundations::Value value;

    static constexpr foundations::element::ElementInfo kInfo{
        .name = "metadata",
        .title = "Metadata",
        .docs =
            "Exposes a value to the query system without producing visible content.\n\n"
            "The value can be retrieved with `query`, for example through a label attached to the "
            "element:\n\n```example\n#metadata(\"This is a note\") <note>\n\n#context "
            "query(<note>).first().value\n```",
        .source_path = "introspection/metadata",
        .type_name = "MetadataElem"};
    // The member pointer, not the string, picks the storage, so renaming the C++ member leaves the
    // language-side name "value" unchanged.
    static constexpr auto kFields = std::tuple{
        foundations::element::Required<&MetadataElem::value, foundations::args::AnyValueCast>{
            "value", "The value to embed into the document."},
    };
    // Locatable matters because the introspector is built from located elements: one without a
    // location could not turn up in a query's answer.
    static const void* capability(foundations::content::CapabilityId id) noexcept {
        return foundations::content::marker_capability<foundations::content::Locatable>(id);
    }
};

}  // namespace morla_library::introspection::metadata

MORLA_DECLARE_ELEMENT(morla_library::introspection::metadata::MetadataElem)
