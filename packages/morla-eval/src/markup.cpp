// The markup sequence and the markup handlers.
#include "morla_eval/markup.hpp"

#include <algorithm>
#include <tuple>

#include "morla_eval/rules.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/text/linebreak.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/smartquote_elem.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "morla_syntax/kind.hpp"
#include "morla_syntax/node.hpp"
#include "morla_utils/pico.hpp"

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

// Kinds that leave no trace of the gap after them: eval_markup drops a space that directly follows
// one of these. With `#let x = 1` on a line of its own, the line break after it adds nothing to
// the output.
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

// Content that a label written after it passes over (spaces, paragraph
// breaks, introspection tags).
bool not_labellable(const Content& c) noexcept {
    // The element answers through a capability lookup, so a null result is the ordinary,
    // labellable case.
    return c.elem().capability_of<morla_library::foundations::content::NotLabellable>() != nullptr;
}

// A label written in markup names the content before it in this sequence.
void attach_label(Vm& vm, morla_utils::CowVec<Content>& out, morla_utils::pico::PicoStr label, Span span) {
    // The label is written into items already collected, so this needs mutable access to `out`.
    // Only the current sequence is searched: after a set or show rule the nested eval_markup call
    // starts with an empty `out`, so a label there can't reach content from before the rule.
    std::span<Content> items = out.make_mut();
    // Walks backwards; the test reads `i` before the decrement, so the index runs from size - 1 to
    // 0 and an empty sequence skips the loop.
    for (std::size_t i = items.size(); i-- > 0;) {
        Content& item = items[i];
        if (not_labellable(item)) continue;
        // A second label is no error. The warning points at the content, not at the label, and the
        // new label then replaces the earlier one.
        if (item.label()) {
            morla_library::diag::warn_with_hints(
                vm.engine, item.span(),
                vm::HintedString(CompactStr("content labelled multiple times"),
                                 {"only the last label is used, the rest are ignored"}));
        }
        item.set_label(label);
        return;
    }
    // Reached when `out` is empty or holds nothing but content that labels pass over. The label is
    // dropped with a warning at its own span, and evaluation goes on.
    morla_library::diag::warn_with_hints(
        vm.engine, span,
        vm::HintedString(concat({"label `", morla_library::foundations::repr::label_repr(label),
                                 "` is not attached to anything"})));
}

}  // namespace

// The math evaluator also calls this, for spaces in an argument list that it shows as content.
Content space_content() { return morla_library::text::space_content(); }

Content linebreak_content() { return morla_library::text::linebreak_content(); }

Content parbreak_content() { return morla_library::model::par::parbreak_content(); }

// Evaluates children from the cursor's position to the end and joins them into one content. The
// cursor is shared by reference with the nested calls made for set and show rules: the nested call
// uses up the remaining children, so the caller's loop finds none left. An error ends the whole
// sequence at once, while a flow event ends it early but keeps the content gathered so far.
SourceResult<Content> eval_markup(Vm& vm, MarkupCursor& cursor) {
    // A flow event already pending is taken out first. Otherwise the `vm.flow` checks below would
    // take it for one raised in this sequence and stop after the first item.
    std::optional<vm::FlowEvent> set_aside = std::exchange(vm.flow, std::nullopt);
    morla_utils::CowVec<Content> out;
    // Bounded room: a set or show rule evaluates the rest as a nested
    // sequence, and each level reserving for all that follows it held room
    // that grew with the square of the number of rules.
    constexpr std::size_t kReservedItems = 64;
    // A sequence of 1000 children reserves 64 places and grows from there, while one of 10
    // reserves exactly 10.
    out.reserve(std::min(cursor.children.size() - cursor.pos, kReservedItems));
    while (cursor.pos < cursor.children.size()) {
        // The position moves on before the child is evaluated, so a nested call for a rule starts
        // at the child after the rule and not at the rule itself.
        const SyntaxNode& child = cursor.children[cursor.pos++];
        const SyntaxKind kind = node_kind(child);
        // The old flag is read before the next line overwrites it. It lives in the cursor so that
        // the nested call after a set or show rule still knows to drop the space that follows the
        // rule.
        const bool after_statement = cursor.after_statement;
        cursor.after_statement = is_statement(kind);
        if (kind == SyntaxKind::Space) {
            // Only the first node after the statement is affected: the flag was reset to false for
            // this space, and any other node in between resets it too.
            if (after_statement) continue;
            Content space = space_content();
            space.set_span(node_span(child));
            out.push_back(std::move(space));
            continue;
        }
        const std::optional<Expr> expr = ast::expr_from_node(child);
        // Nodes that are not expressions add no content, but they have already updated the
        // cursor's flag.
        if (!expr) continue;
        if (expr->kind == ExprKind::SetRule || expr->kind == ExprKind::ShowRule) {
            MORLA_TRY_ASSIGN(rules::RuleEffect effect, rules::eval_rule(child, vm));
            // A rule whose evaluation raised a flow event is not applied, and the children after
            // it are not evaluated.
            if (vm.flow) break;
            // The rule styles the rest of the sequence, which is therefore
            // evaluated first.
            vm::DepthGuard depth;
            // Each rule adds a level of recursion that lasts until the end of the sequence, so 50
            // rules in a row nest 50 calls. The guard turns too deep a nesting into an error at
            // the rule. It must stay alive across the nested call.
            if (depth.exceeded()) return err(vm::depth_exceeded_error(node_span(child)));
            MORLA_TRY_ASSIGN(Content rest, eval_markup(vm, cursor));
            MORLA_TRY_ASSIGN(Content styled, rules::apply_rule(std::move(effect), std::move(rest), vm));
            out.push_back(std::move(styled));
        } else {
            MORLA_TRY_ASSIGN(Value value, vm::eval_expr(*expr, vm));
            // The test is on the value and not on the syntax, so an expression that yields a label
            // also ends up here. A label adds no item of its own.
            if (value.is(ValueKind::Label)) {
                attach_label(vm, out, value.as_label(), node_span(child));
            } else {
                MORLA_TRY_ASSIGN(
                    Content content, vm::within_limits(child, [&]() -> SourceResult<Content> {
                        return morla_library::foundations::value::value_display(std::move(value));
                    }));
                // Content that already has a span keeps it, so content made elsewhere and inserted
                // here still points to its origin.
                if (content.span().is_detached()) content.set_span(node_span(child));
                out.push_back(std::move(content));
            }
        }
        // Checked after the push, so content that came with the flow event is kept. An event
        // raised in a nested sequence is still set here and ends this loop too.
        if (vm.flow) break;
    }
    // A long sequence is held as it is to the end of the compile: the room
    // its doubling left goes.
    if (out.size() > kReservedItems && out.capacity() - out.size() > out.size() / 8) {
        morla_utils::CowVec<Content> exact;
        exact.reserve(out.size());
        for (Content& item : out.make_mut()) exact.push_back(std::move(item));
        out = std::move(exact);
    }
    Content result = morla_library::foundations::content::content_sequence(std::move(out));
    // The event set aside at the start takes precedence over one raised in this sequence. Without
    // one set aside, a new event stays in `vm.flow` for the caller.
    if (set_aside) vm.flow = std::move(set_aside);
    return result;
}

SourceResult<Content> eval_markup_children(Vm& vm, const SyntaxNode& markup) {
    // The flag starts as false, so a space at the very start of the markup is kept.
    MarkupCursor cursor{node_children(markup), 0, false};
    return eval_markup(vm, cursor);
}

SourceResult<Value> eval_text(const SyntaxNode& node) {
    return Value::from_content(morla_library::text::text_elem_from_str(node_text(node)));
}

Value eval_label(const SyntaxNode& node) {
    // An empty label counts as a broken invariant of the syntax tree and not as a user error,
    // hence a panic and no diagnostic.
    if (ast::label_value(node).empty()) morla_utils::panic("unexpected empty label");
    return Value::from_label(morla_utils::pico::pico_intern(ast::label_value(node)));
}

namespace {

using morla_library::foundations::content::content_new;

Value content_value(Content c) { return Value::from_content(std::move(c)); }

// The markup sequence of the node's first `Markup` child (empty without one).
SourceResult<Content> first_markup_body(Vm& vm, const SyntaxNode& node) {
    // No scope is opened here, so a caller that needs one must enter it itself, as eval_ref does
    // for its supplement.
    return eval_markup_children(vm, ast::child_or_placeholder(node, SyntaxKind::Markup));
}

SourceResult<Value> eval_smart_quote(const SyntaxNode& node) {
    morla_library::text::smartquote::SmartQuoteElem elem;
    // Only the exact text `"` gives a double quote; any other text gives a single one.
    elem.double_ = node_text(node).view() == "\"";
    return content_value(content_new(std::move(elem)));
}

SourceResult<Value> eval_raw(const SyntaxNode& node) {
    morla_utils::CowVec<morla_library::text::RawLineText> lines;
    for (const SyntaxNode& child : node_children(node)) {
        // Only text children become lines, each with its own span, so a position within the raw
        // block can be traced to its line. Other children, such as delimiters, are passed over.
        if (node_kind(child) == SyntaxKind::Text) lines.push_back({node_text(child), node_span(child)});
    }
    morla_library::text::RawElem elem;
    elem.text = morla_library::text::RawTextValue(std::move(lines));
    elem.block = ast::raw_is_block(node);
    if (const SyntaxNode* lang = ast::raw_lang(node)) {
        elem.lang = std::optional<morla_library::foundations::Str>(node_text(*lang));
    }
    return content_value(content_new(std::move(elem)));
}

SourceResult<Value> eval_heading(Vm& vm, const SyntaxNode& node) {
    const SyntaxNode* marker = ast::find_child(node, SyntaxKind::HeadingMarker);
    // The depth is the length of the marker: `===` gives 3. A missing or empty marker counts as 1,
    // so the depth is never below 1.
    const std::size_t len = marker ? node_text(*marker).size() : 1;
    morla_library::model::heading::HeadingElem elem;
    elem.depth = static_cast<std::int64_t>(len == 0 ? 1 : len);
    MORLA_TRY_ASSIGN(elem.body, first_markup_body(vm, node));
    return content_value(content_new(std::move(elem)));
}

SourceResult<Value> eval_enum_item(Vm& vm, const SyntaxNode& node) {
    morla_library::model::enum_::EnumItem elem;
    // The number is set only when the item has one in the source; otherwise the field keeps its
    // default.
    if (std::optional<std::uint64_t> n = ast::enum_item_number(node)) {
        elem.number = morla_library::foundations::smart::Smart<std::uint64_t>::custom(*n);
    }
    MORLA_TRY_ASSIGN(elem.body, first_markup_body(vm, node));
    return content_value(content_new(std::move(elem)));
}

SourceResult<Value> eval_strong(Vm& vm, const SyntaxNode& node) {
    morla_library::model::strong::StrongElem elem;
    MORLA_TRY_ASSIGN(elem.body, first_markup_body(vm, node));
    return content_value(content_new(std::move(elem)));
}

SourceResult<Value> eval_emph(Vm& vm, const SyntaxNode& node) {
    morla_library::model::emph::EmphElem elem;
    MORLA_TRY_ASSIGN(elem.body, first_markup_body(vm, node));
    return content_value(content_new(std::move(elem)));
}

SourceResult<Value> eval_link(const SyntaxNode& node) {
    namespace link = morla_library::model::link;
    const CompactStr& url = node_text(node);
    // Both checks come before the element is built, so it never holds an empty or overlong URL. A
    // URL of exactly the maximum length passes.
    if (url.size() > link::kMaxUrlLen)
        return err(morla_library::diag::error_at_span_list(node_span(node), "URL is too long"));
    if (url.empty())
        return err(morla_library::diag::error_at_span_list(node_span(node), "URL must not be empty"));
    link::LinkElem elem;
    elem.dest = link::LinkTarget(link::LinkDest(url));
    elem.body = link::url_body_text(url.view());
    return content_value(content_new(std::move(elem)));
}

SourceResult<Value> eval_ref(Vm& vm, const SyntaxNode& node) {
    namespace reference = morla_library::model::reference;
    const std::string_view target = ast::ref_target(node);
    if (target.empty()) morla_utils::panic("unexpected empty reference");
    reference::RefElem elem;
    // Interned in the same way as the name in eval_label, so both sides hold the same kind of key.
    elem.target = morla_utils::pico::pico_intern(target);
    // The last content block child is the supplement. Without one the field keeps its default,
    // which differs from a supplement that is present but empty.
    if (const SyntaxNode* block = ast::find_last_child(node, SyntaxKind::ContentBlock)) {
        // The supplement is a content block with a scope of its own.
        vm.enter_scope();
        MORLA_TRY_ASSIGN(Content supplement, first_markup_body(vm, *block));
        vm.exit_scope();
        elem.supplement =
            morla_library::foundations::smart::Smart<std::optional<reference::Supplement>>::custom(
                reference::Supplement(std::move(supplement)));
    }
    return content_value(content_new(std::move(elem)));
}

SourceResult<Value> eval_list_item(Vm& vm, const SyntaxNode& node) {
    morla_library::model::list::ListItem elem;
    MORLA_TRY_ASSIGN(elem.body, first_markup_body(vm, node));
    return content_value(content_new(std::move(elem)));
}

SourceResult<Value> eval_term_item(Vm& vm, const SyntaxNode& node) {
    morla_library::model::terms::TermItem elem;
    // The first markup child is the term and the last one is the description. They are evaluated
    // in that order and nothing here opens a scope between them.
    MORLA_TRY_ASSIGN(elem.term, first_markup_body(vm, node));
    MORLA_TRY_ASSIGN(elem.description,
                     eval_markup_children(vm, ast::last_child_or_placeholder(node, SyntaxKind::Markup)));
    return content_value(content_new(std::move(elem)));
}

}  // namespace

// Routes a node to its handler by kind. The caller must pass only the kinds listed: text and
// labels have functions of their own, and another kind ends in the panic below.
SourceResult<Value> eval_markup_expr(const SyntaxNode& node, Vm& vm) {
    switch (node_kind(node)) {
        case SyntaxKind::SmartQuote:
            return eval_smart_quote(node);
        case SyntaxKind::Raw:
            return eval_raw(node);
        case SyntaxKind::Heading:
            return eval_heading(vm, node);
        case SyntaxKind::EnumItem:
            return eval_enum_item(vm, node);
        case SyntaxKind::Strong:
            return eval_strong(vm, node);
        case SyntaxKind::Emph:
            return eval_emph(vm, node);
        case SyntaxKind::Link:
            return eval_link(node);
        case SyntaxKind::Ref:
            return eval_ref(vm, node);
        case SyntaxKind::ListItem:
            return eval_list_item(vm, node);
        case SyntaxKind::TermItem:
            return eval_term_item(vm, node);
        default:
            break;
    }
    morla_utils::panic("a markup handler for a kind without one");
}

}  // namespace morla_eval::markup
