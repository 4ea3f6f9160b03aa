// The outline capability's identity, the entry element, its cast and the
// parts of its lines that need no layout.
#include "morla_library/model/outline.hpp"

#include <string>
#include <vector>

#include "morla_library/engine.hpp"
#include "morla_library/foundations/cast.hpp"
#include "morla_library/foundations/func.hpp"
#include "morla_library/foundations/native.hpp"
#include "morla_library/foundations/styles.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/introspection/counter.hpp"
#include "morla_library/model/numbering.hpp"
#include "morla_utils/panic.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::outline::OutlineEntry)

namespace morla_library::model::outline {

namespace fnd = foundations;
using diag::HintedString;
using diag::SourceResult;
using fnd::args::Args;
using fnd::context::Context;
using fnd::native::NativeFuncRecord;
using morla_utils::err;

const fnd::content::CapabilityTag Outlinable::kTag{"Outlinable"};

// ---- the cast and the enclosing outline ---------------------------------------------------

diag::HintedResult<Content> outline_entry_from_value(Value v) {
    MORLA_TRY_ASSIGN(Content c, fnd::cast::content_from_value(std::move(v)));
    if (c.is<OutlineEntry>()) return c;
    return err(HintedString("expected outline entry"));
}

std::optional<Content> outline_entry_enclosing_outline(const fnd::styles::StyleChain& chain) {
    const auto* outline = fnd::styles::style_chain_get<std::optional<Content>>(
        chain, fnd::content::element_of<OutlineEntry>(), OutlineEntry::kOutlineField);
    return outline ? *outline : std::nullopt;
}

fnd::styles::Property outline_entry_outline_property(Content outline) {
    return fnd::styles::Property::make<std::optional<Content>>(
        fnd::content::element_of<OutlineEntry>(), OutlineEntry::kOutlineField, std::move(outline));
}

// ---- the operations -------------------------------------------------------------------------

namespace {

const Outlinable* outlinable_of(const Content& elem) { return elem.elem().capability_of<Outlinable>(); }

HintedString cannot_outline(const Content& elem) {
    return HintedString(diag::concat({"cannot outline ", elem.elem().name}));
}

}  // namespace

diag::HintedResult<fnd::content::Location> outline_entry_location(const OutlineEntry& entry) {
    if (std::optional<fnd::content::Location> location = entry.element.location()) return *location;
    if (outlinable_of(entry.element)) {
        return err(HintedString(diag::concat({entry.element.elem().name, " must have a location"}),
                                {"try using a show rule to customize the outline.entry instead"}));
    }
    return err(cannot_outline(entry.element));
}

diag::StrResult<Content> outline_entry_body(const OutlineEntry& entry) {
    const Outlinable* o = outlinable_of(entry.element);
    if (!o) return err(diag::concat({"cannot outline ", entry.element.elem().name}));
    return o->body(entry.element);
}

SourceResult<std::optional<Content>> outline_entry_prefix(const OutlineEntry& entry, engine::Engine& engine,
                                                          const Context& context, morla_syntax::Span span) {
    const Outlinable* o = outlinable_of(entry.element);
    if (!o) return err(diag::error_at_span_list_lib(span, cannot_outline(entry.element)));
    // An unnumbered element has no prefix, located or not.
    const numbering::Numbering* numbering = o->refable.numbering(entry.element);
    if (!numbering) return std::optional<Content>();
    MORLA_TRY_ASSIGN(fnd::content::Location location,
                     diag::hinted_at_span(outline_entry_location(entry), span));
    MORLA_TRY_ASSIGN(fnd::styles::StyleChain styles,
                     diag::hinted_at_span(fnd::context::tracked_context_styles(context), span));
    const introspection::counter::Counter counter = o->refable.counter(entry.element);
    MORLA_TRY_ASSIGN(Content numbers, introspection::counter::counter_display_numbered(
                                          counter.key, engine, location, styles, *numbering, span));
    return std::optional<Content>(o->prefix(entry.element, std::move(numbers)));
}

SourceResult<Content> outline_entry_page(const OutlineEntry& entry, engine::Engine& engine,
                                         const Context& context, morla_syntax::Span span) {
    MORLA_TRY_ASSIGN(fnd::content::Location location,
                     diag::hinted_at_span(outline_entry_location(entry), span));
    MORLA_TRY_ASSIGN(fnd::styles::StyleChain styles,
                     diag::hinted_at_span(fnd::context::tracked_context_styles(context), span));
    static const numbering::Numbering* const kArabic = [] {
        diag::StrResult<numbering::NumberingPattern> p = numbering::numbering_pattern_parse("1");
        if (p.is_err()) morla_utils::panic("the page number pattern does not parse");
        return new numbering::Numbering(std::move(p).value());
    }();
    return introspection::counter::counter_display_numbered(introspection::counter::CounterKey::page(),
                                                            engine, location, styles, *kArabic, span);
}

// ---- the natives ------------------------------------------------------------------------------

namespace {

constexpr std::string_view kSource = "model/outline";

SourceResult<Content> self_arg(Args& args) {
    return fnd::args::expect_positional<fnd::args::OutlineEntryCast>(args, "self");
}

SourceResult<Value> prefix_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_arg(args));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(std::optional<Content> prefix,
                     outline_entry_prefix(self.as<OutlineEntry>(), engine, context, args.span));
    return prefix ? Value::from_content(std::move(*prefix)) : Value::none();
}

SourceResult<Value> body_call(engine::Engine&, const Context&, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_arg(args));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Content body,
                     diag::message_result_at(outline_entry_body(self.as<OutlineEntry>()), args.span));
    return Value::from_content(std::move(body));
}

SourceResult<Value> page_call(engine::Engine& engine, const Context& context, Args& args) {
    MORLA_TRY_ASSIGN(Content self, self_arg(args));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Content page, outline_entry_page(self.as<OutlineEntry>(), engine, context, args.span));
    return Value::from_content(std::move(page));
}

std::vector<fnd::native::ParamInfo> self_params(std::string_view qualified) {
    return {fnd::native::param_self(fnd::args::OutlineEntryCast::input(), qualified)};
}
std::vector<fnd::native::ParamInfo> prefix_params() { return self_params("OutlineEntry::prefix::self_"); }
std::vector<fnd::native::ParamInfo> body_params() { return self_params("OutlineEntry::body::self_"); }
std::vector<fnd::native::ParamInfo> page_params() { return self_params("OutlineEntry::page::self_"); }

fnd::cast::AcceptedTypes returns_content_or_none() {
    return fnd::cast::accepted_types_of({&fnd::ty::kContentType, &fnd::ty::kNoneType});
}

}  // namespace

const NativeFuncRecord kOutlineEntryPrefix = {
    .call = &prefix_call,
    .name = "prefix",
    .title = "Prefix",
    .docs =
        "The content which is displayed in place of the referred element at its entry in the outline. For "
        "a heading, this is its number; for a figure, its supplement and number, such as \"Figure 1\". "
        "None for an element that is not numbered.",
    .source_path = kSource,
    .qualified_name = "OutlineEntry::prefix",
    .params = &prefix_params,
    .returns = &returns_content_or_none,
    .contextual = true,
};
const NativeFuncRecord kOutlineEntryBody = {
    .call = &body_call,
    .name = "body",
    .title = "Body",
    .docs =
        "The content which is displayed in place of the referred element at its entry in the outline. For "
        "a heading, this is its body; for a figure, its caption's body.",
    .source_path = kSource,
    .qualified_name = "OutlineEntry::body",
    .params = &body_params,
    .returns = &fnd::native::returns_content,
};
const NativeFuncRecord kOutlineEntryPage = {
    .call = &page_call,
    .name = "page",
    .title = "Page",
    .docs =
        "The page number of this entry's element, formatted with the numbering set for the referenced "
        "page.",
    .source_path = kSource,
    .qualified_name = "OutlineEntry::page",
    .params = &page_params,
    .returns = &fnd::native::returns_content,
    .contextual = true,
};

fnd::scope::Scope OutlineEntry::scope() {
    fnd::scope::Scope s;
    for (const NativeFuncRecord* r : {&kOutlineEntryPrefix, &kOutlineEntryBody, &kOutlineEntryPage}) {
        s.define_native(*r);
    }
    return s;
}

fnd::scope::Scope outline_scope() {
    fnd::scope::Scope s;
    const fnd::content::ElementRecord& entry = fnd::content::element_of<OutlineEntry>();
    s.define_func(entry.name, fnd::func::Func::element(entry));
    return s;
}

}  // namespace morla_library::model::outline
