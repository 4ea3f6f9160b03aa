// The structural elements: sequence, styled, context and target.
#include "morla_library/foundations/content/content_elems.hpp"

#include <string>
#include <vector>

#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"

// Gives four structural elements their text and debug forms, and where needed their construction,
// equality, hash input and capabilities. Sequences and styled content hand their children back to
// content_repr, content_debug_into and content_equals, so a nested tree is walked by mutual
// recursion. The functions that receive a Content read it through as<...>(), so the content must
// hold the matching element.
MORLA_DEFINE_ELEMENT(morla_library::foundations::content::SequenceElem)
MORLA_DEFINE_ELEMENT(morla_library::foundations::content::StyledElem)
MORLA_DEFINE_ELEMENT(morla_library::foundations::content::ContextElem)
MORLA_DEFINE_ELEMENT(morla_library::foundations::content::TargetElem)

namespace morla_library::foundations::content {

// An empty sequence gives a bare "[]" without the word "sequence". Otherwise the children are
// rendered first, because pretty_array_like works on finished strings.
CompactStr SequenceElem::repr(const Content& c) {
    const auto& children = c.as<SequenceElem>().children;
    if (children.empty()) return CompactStr("[]");
    std::vector<std::string> parts;
    parts.reserve(children.size());
    for (const Content& child : children) parts.push_back(content_repr(child).to_string());
    return CompactStr("sequence" + repr::pretty_array_like(parts, false));
}

void SequenceElem::debug(const Content& c, std::string& out, bool alternate) {
    const auto& children = c.as<SequenceElem>().children;
    out += "Sequence [";
    if (alternate) {
        // The line break depends on there being children, so an empty sequence stays "Sequence []"
        // in both forms.
        if (!children.empty()) out += "\n";
        for (const Content& child : children) {
            std::string part;
            content_debug_into(child, part, true);
            out += "    ";
            // Repeats the indent after each line break inside the child's text, so nested
            // sequences step in by four more spaces per level. A child printed as "a\nb" comes out
            // as "    a\n    b,\n".
            for (char ch : part) {
                out += ch;
                if (ch == '\n') out += "    ";
            }
            out += ",\n";
        }
    } else {
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (i) out += ", ";
            content_debug_into(children[i], out, false);
        }
    }
    out += "]";
}

// Only the children are compared. Two elements with equal children and different styles count as
// equal here.
bool StyledElem::equals(const Content& a, const Content& b) {
    return content_equals(a.as<StyledElem>().child, b.as<StyledElem>().child);
}

CompactStr StyledElem::repr(const Content& c) {
    return CompactStr("styled(child: " + content_repr(c.as<StyledElem>().child).to_string() + ", ..)");
}

void StyledElem::debug(const Content& c, std::string& out, bool alternate) {
    const auto& e = c.as<StyledElem>();
    // Each style goes on its own line with a leading "#", ahead of the child, in both debug forms.
    for (const styles::StyleEntry& entry : e.styles.entries()) {
        out += "#";
        styles::style_debug(entry.style, out);
        out += "\n";
    }
    content_debug_into(e.child, out, alternate);
}

diag::SourceResult<Content> StyledElem::construct(engine::Engine&, args::Args& args) {
    StyledElem e;
    // Positional arguments are taken in call order, so the child has to be read before the styles.
    // A failure in either returns at once.
    MORLA_TRY_ASSIGN(e.child, args::expect_positional<element::ContentCast>(args, "child"));
    MORLA_TRY_ASSIGN(e.styles, args::expect_positional<element::StylesCast>(args, "styles"));
    return content_new(std::move(e));
}

diag::SourceResult<Content> ContextElem::construct(engine::Engine&, args::Args& args) {
    return morla_utils::err(
        diag::error_at_span_list(args.span, CompactStr("cannot be constructed manually")));
}

const void* ContextElem::capability(CapabilityId id) {
    static const Locatable kLocatable{};
    // The capability is recognised by the address of its tag, not by a value. The static object
    // outlives the call, so the returned pointer stays valid, and any other id gets null.
    return id == &Locatable::kTag ? &kLocatable : nullptr;
}

void ContextElem::debug(const Content& c, std::string& out, bool) {
    out += "ContextElem { func: ";
    out += repr::value_repr(Value::from_func(c.as<ContextElem>().func)).view();
    out += " }";
}

void ContextElem::hash_internal(morla_utils::Hasher& h) const {
    value_hash(Value::from_func(func), h);
    // The function's span is hashed besides its value, so the same function value at another
    // source position feeds different input to the hasher.
    h.write_u64(func.span().raw());
}

diag::HintedResult<target::Target> TargetElem::TargetCast::cast(Value&& v) {
    if (v.kind() == ValueKind::Str) {
        // An unknown string falls through to the same error as a value of another kind, and that
        // error lists what input() accepts.
        if (auto t = target::target_from_str(v.as_str().view())) return *t;
    }
    return morla_utils::err(cast::expected_found_error(input(), v));
}

// These strings describe the choices in error messages, while target_from_str decides what is
// accepted, so the two have to be kept in step.
cast::AcceptedTypes TargetElem::TargetCast::input() {
    return cast::AcceptedTypes::union_of({
        cast::AcceptedTypes::of_value(Value::from_str("paged"),
                                      "The target that is used for paged, fully laid-out content."),
        cast::AcceptedTypes::of_value(Value::from_str("html"), "The target that is used for HTML export."),
        cast::AcceptedTypes::of_value(
            Value::from_str("bundle"),
            "The target for bundle export, which can produce multiple documents and "
            "assets from a single project."),
    });
}

void TargetElem::debug(const Content& c, std::string& out, bool) {
    const auto& t = c.as<TargetElem>().target;
    out += "TargetElem { target: ";
    out += t ? std::string(target::target_name(*t)) : std::string("None");
    out += " }";
}

}  // namespace morla_library::foundations::content
