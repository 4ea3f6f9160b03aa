#pragma once
// The structural elements of the runtime: sequences, styled content, the
// body of a `context` block and the holder of the export target.
#include <optional>
#include <tuple>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/content/target.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/styles/styles.hpp"

namespace morla_library::foundations::field_value {
template <>
struct FieldValue<target::Target> {
    static Value into_value(target::Target t) { return Value::from_str(target::target_str(t)); }
    static void hash(target::Target t, morla_utils::Hasher& h) { h.write_u8(static_cast<std::uint8_t>(t)); }
};
}  // namespace morla_library::foundations::field_value

namespace morla_library::foundations::content {

struct SequenceElem {
    morla_utils::CowVec<Content> children;

    static constexpr element::ElementInfo kInfo{.name = "sequence",
                                                .title = "Sequence",
                                                .docs = "A sequence of content.",
                                                .source_path = "foundations/content",
                                                .type_name = "SequenceElem"};
    static constexpr auto kFields = std::tuple{
        element::Required<&SequenceElem::children, element::ContentArrayCast>{"children", "The children."},
    };
    static CompactStr repr(const Content& c);
    static void debug(const Content& c, std::string& out, bool alternate);
};

struct StyledElem {
    Content child = Content::empty();
    styles::Styles styles;

    static constexpr element::ElementInfo kInfo{.name = "styled",
                                                .title = "Styled",
                                                .docs = "Content alongside styles.",
                                                .source_path = "foundations/content",
                                                .type_name = "StyledElem"};
    static constexpr auto kFields = std::tuple{
        element::Required<&StyledElem::child, element::ContentCast>{"child", "The content."},
        element::Required<&StyledElem::styles, element::StylesCast>{"styles", "The styles."},
    };
    // Only the children take part: styles are not compared.
    static bool equals(const Content& a, const Content& b);
    static CompactStr repr(const Content& c);
    static void debug(const Content& c, std::string& out, bool alternate);
    static diag::SourceResult<Content> construct(engine::Engine& engine, args::Args& args);
};

struct ContextElem {
    // The body of the block; realisation calls it once the context is known.
    func::Func func;

    static constexpr element::ElementInfo kInfo{.name = "context",
                                                .title = "Context",
                                                .docs = "Executes a `context` block.",
                                                .source_path = "foundations/context",
                                                .type_name = "ContextElem"};
    static constexpr std::tuple<> kFields{};
    static diag::SourceResult<Content> construct(engine::Engine& engine, args::Args& args);
    static const void* capability(CapabilityId id);
    static void debug(const Content& c, std::string& out, bool alternate);
    void hash_internal(morla_utils::Hasher& h) const;
};

struct TargetElem {
    std::optional<target::Target> target;

    static constexpr element::ElementInfo kInfo{
        .name = "target",
        .title = "Target",
        .docs =
            "Holds the `target` style field. Exists only to host the field; never constructed and not "
            "visible to users.",
        .source_path = "foundations/target",
        .type_name = "TargetElem"};

    struct TargetCast {
        using Output = target::Target;
        static diag::HintedResult<target::Target> cast(Value&& v);
        static cast::AcceptedTypes input();
    };
    static constexpr auto kFields = std::tuple{
        element::Settable<&TargetElem::target, TargetCast, [] { return target::Target::Paged; }>{
            "target", "The compilation target."},
    };
    static void debug(const Content& c, std::string& out, bool alternate);
};

// A new sequence holding the children (no flattening).
Content sequence_new(morla_utils::CowVec<Content> children);

}  // namespace morla_library::foundations::content

MORLA_DECLARE_ELEMENT(morla_library::foundations::content::SequenceElem)
MORLA_DECLARE_ELEMENT(morla_library::foundations::content::StyledElem)
MORLA_DECLARE_ELEMENT(morla_library::foundations::content::ContextElem)
MORLA_DECLARE_ELEMENT(morla_library::foundations::content::TargetElem)
