// The markup sequence and the markup handlers.
#include "morla_eval/markup.hpp"

#include <tuple>

#include "morla_eval/rules.hpp"
#include "morla_library/foundations/element.hpp"
#include "morla_library/foundations/repr.hpp"
#include "morla_library/text/text.hpp"
#include "morla_syntax/kind.hpp"
#include "morla_syntax/node.hpp"
#include "morla_utils/pico.hpp"
#include "unsupported.hpp"

namespace morla_eval::markup::standin {

// Stand-ins for the space, line-break and paragraph-break elements until
// the text and model layers declare theirs: elements without fields.
struct SpaceElem {
    static constexpr morla_library::foundations::element::ElementInfo kInfo{.name = "space",
                                                                            .title = "Space",
                                                                            .docs = "A text space.",
                                                                            .source_path = "text",
                                                                            .type_name = "SpaceElem"};
    static constexpr std::tuple<> kFields{};
    static morla_utils::CompactStr repr(const morla_library::foundations::content::Content&) { return "[ ]"; }
};
struct LinebreakElem {
    static constexpr morla_library::foundations::element::ElementInfo kInfo{.name = "linebreak",
                                                                            .title = "Line Break",
                                                                            .docs = "Inserts a line break.",
                                                                            .source_path = "text",
                                                                            .type_name = "LinebreakElem"};
    static constexpr std::tuple<> kFields{};
};
struct ParbreakElem {
    static constexpr morla_library::foundations::element::ElementInfo kInfo{.name = "parbreak",
                                                                            .title = "Paragraph Break",
                                                                            .docs = "A paragraph break.",
                                                                            .source_path = "model",
                                                                            .type_name = "ParbreakElem"};
    static constexpr std::tuple<> kFields{};
};

}  // namespace morla_eval::markup::standin

MORLA_DECLARE_ELEMENT(morla_eval::markup::standin::SpaceElem)
MORLA_DECLARE_ELEMENT(morla_eval::markup::standin::LinebreakElem)
MORLA_DECLARE_ELEMENT(morla_eval::markup::standin::ParbreakElem)
MORLA_DEFINE_ELEMENT(morla_eval::markup::standin::SpaceElem)
MORLA_DEFINE_ELEMENT(morla_eval::markup::standin::LinebreakElem)
MORLA_DEFINE_ELEMENT(morla_eval::markup::standin::ParbreakElem)

namespace morla_eval::markup {

using morla_library::diag::concat;
using morla_library::foundations::ValueKind;
using morla_syntax::Span;
using morla_syntax::SyntaxKind;
using morla_syntax::ast::Expr;
using morla_syntax::ast::ExprKind;
using morla_syntax::node::node_children;
using morla_syntax::node::node_kind;
using morla_syntax::node::node_span;
using morla_syntax::node::node_text;
using morla_utils::CompactStr;
using morla_utils::err;
namespace ast = morla_syntax::ast;

namespace {

bool is_statement(SyntaxKind kind) noexcept {
    switch (kind) {
        case SyntaxKind::LetBinding:
        case SyntaxKind::SetRule:
        case SyntaxKind::ShowRule:
        case SyntaxKind::ModuleImport:
        case SyntaxKind::ModuleInclude:
            return true;
        default:
            return false;
    }
}

// Content that a label written after it passes over. (Until the library
// has the capability for it: the space and paragraph-break elements.)
bool not_labellable(const Content& c) noexcept {
    return c.is<standin::SpaceElem>() || c.is<standin::ParbreakElem>();
}

// A label written in markup names the content before it in this sequence.
void attach_label(Vm& vm, morla_utils::CowVec<Content>& out, morla_utils::pico::PicoStr label, Span span) {
    std::span<Content> items = out.make_mut();
    for (std::size_t i = items.size(); i-- > 0;) {
        Content& item = items[i];
        if (not_labellable(item)) continue;
        if (item.label()) {
            morla_library::diag::warn_with_hints(
                vm.engine, item.span(),
                vm::HintedString(CompactStr("content labelled multiple times"),
                                 {"only the last label is used, the rest are ignored"}));
        }
        item.set_label(label);
        return;
    }
    morla_library::diag::warn_with_hints(
        vm.engine, span,
        vm::HintedString(concat({"label `", morla_library::foundations::repr::label_repr(label),
                                 "` is not attached to anything"})));
}

}  // namespace

// The shared instances are never destroyed, as the library's own shared
// values are not: nothing is dropped after threads' storage is gone at exit.
Content space_content() {
    static const Content* const kSpace =
        new Content(morla_library::foundations::content::content_new(standin::SpaceElem{}));
    return *kSpace;
}

Content linebreak_content() {
    static const Content* const kLinebreak =
        new Content(morla_library::foundations::content::content_new(standin::LinebreakElem{}));
    return *kLinebreak;
}

Content parbreak_content() {
    static const Content* const kParbreak =
        new Content(morla_library::foundations::content::content_new(standin::ParbreakElem{}));
    return *kParbreak;
}

SourceResult<Content> eval_markup(Vm& vm, MarkupCursor& cursor) {
    std::optional<vm::FlowEvent> set_aside = std::exchange(vm.flow, std::nullopt);
    morla_utils::CowVec<Content> out;
    out.reserve(cursor.children.size() - cursor.pos);
    while (cursor.pos < cursor.children.size()) {
        const SyntaxNode& child = cursor.children[cursor.pos++];
        const SyntaxKind kind = node_kind(child);
        const bool after_statement = cursor.after_statement;
        cursor.after_statement = is_statement(kind);
        if (kind == SyntaxKind::Space) {
            if (after_statement) continue;
            Content space = space_content();
            space.set_span(node_span(child));
            out.push_back(std::move(space));
            continue;
        }
        const std::optional<Expr> expr = ast::expr_from_node(child);
        if (!expr) continue;
        if (expr->kind == ExprKind::SetRule || expr->kind == ExprKind::ShowRule) {
            MORLA_TRY_ASSIGN(rules::RuleEffect effect, rules::eval_rule(child, vm));
            if (vm.flow) break;
            // The rule styles the rest of the sequence, which is therefore
            // evaluated first.
            vm::DepthGuard depth;
            if (depth.exceeded()) return err(vm::depth_exceeded_error(node_span(child)));
            MORLA_TRY_ASSIGN(Content rest, eval_markup(vm, cursor));
            MORLA_TRY_ASSIGN(Content styled, rules::apply_rule(std::move(effect), std::move(rest), vm));
            out.push_back(std::move(styled));
        } else {
            MORLA_TRY_ASSIGN(Value value, vm::eval_expr(*expr, vm));
            if (value.is(ValueKind::Label)) {
                attach_label(vm, out, value.as_label(), node_span(child));
            } else {
                Content content = morla_library::foundations::value::value_display(std::move(value));
                if (content.span().is_detached()) content.set_span(node_span(child));
                out.push_back(std::move(content));
            }
        }
        if (vm.flow) break;
    }
    Content result = morla_library::foundations::content::content_sequence(std::move(out));
    if (set_aside) vm.flow = std::move(set_aside);
    return result;
}

SourceResult<Content> eval_markup_children(Vm& vm, const SyntaxNode& markup) {
    MarkupCursor cursor{node_children(markup), 0, false};
    return eval_markup(vm, cursor);
}

SourceResult<Value> eval_text(const SyntaxNode& node) {
    return Value::from_content(morla_library::text::text_elem_from_str(node_text(node)));
}

Value eval_label(const SyntaxNode& node) {
    return Value::from_label(morla_utils::pico::pico_intern(ast::label_value(node)));
}

SourceResult<Value> eval_unsupported_markup(const SyntaxNode& node) {
    return err(detail::not_yet_supported(node_span(node), morla_syntax::kind::name(node_kind(node))));
}

}  // namespace morla_eval::markup
