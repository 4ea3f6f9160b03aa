#pragma once
// `pdf.artifact`: content that is not part of the document's logical
// structure (headers, footers, backgrounds, separators). Declared here with
// its fields; tagged export reads it.
#include <optional>
#include <tuple>

#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/cast.hpp"
#include "morla_library/foundations/content.hpp"
#include "morla_library/foundations/element.hpp"
#include "morla_library/foundations/enums.hpp"
#include "morla_library/foundations/field_value.hpp"

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<cast::ArtifactKind> {
    static Value into_value(cast::ArtifactKind k) { return Value::from_str(enums::enum_name(k)); }
    static void hash(cast::ArtifactKind k, morla_utils::Hasher& h) {
        h.write_u8(static_cast<std::uint8_t>(k));
    }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::pdf {

struct ArtifactElem {
    std::optional<foundations::cast::ArtifactKind> kind;
    foundations::content::Content body = foundations::content::Content::empty();

    static constexpr foundations::element::ElementInfo kInfo{.name = "artifact",
                                                             .title = "Artifact",
                                                             .docs = "Marks content as a PDF artifact.",
                                                             .source_path = "pdf/artifact",
                                                             .type_name = "ArtifactElem"};
    static constexpr auto kFields = std::tuple{
        foundations::element::Settable<&ArtifactElem::kind, foundations::args::ArtifactKindCast,
                                       [] { return foundations::cast::ArtifactKind::Other; }>{
            "kind", "The artifact kind."},
        foundations::element::Required<&ArtifactElem::body, foundations::args::ContentCast>{
            "body", "The content that is an artifact.", true},
    };
};

// The content wrapped as an artifact of that kind, with the content's span.
foundations::content::Content artifact_of(foundations::content::Content body,
                                          foundations::cast::ArtifactKind kind);

}  // namespace morla_library::pdf

MORLA_DECLARE_ELEMENT(morla_library::pdf::ArtifactElem)
