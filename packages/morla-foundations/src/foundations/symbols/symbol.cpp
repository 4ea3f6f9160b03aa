// Symbols: choosing a variant by the applied modifiers, equality, hashing,
// the representation, applying modifiers, the constructor and symbols used
// as functions.
#include "morla_library/foundations/symbols/symbol.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>
#include <utility>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/scope/scope.hpp"
#include "morla_library/foundations/str/str.hpp"
#include "morla_library/foundations/str/str_unicode.hpp"
#include "morla_library/foundations/symbols/symbol_catalogue.hpp"
#include "morla_library/foundations/value/cast.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_syntax/lexer.hpp"
#include "morla_utils/panic.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::foundations::symbol {

namespace {

using diag::Diagnostic;
using diag::DiagnosticList;
using morla_utils::CompactStr;
using morla_utils::err;

// Calls `f(name)` for each name of a modifier list until it returns false;
// returns false when it was stopped.
// (Names are a few bytes long: plain loops beat calls into the C library.)
template <class F>
bool each_name(std::string_view list, F&& f) {
    if (list.empty()) return true;
    const char* p = list.data();
    const char* const end = p + list.size();
    while (true) {
        const char* q = p;
        while (q != end && *q != '.') ++q;
        if (!f(std::string_view(p, static_cast<std::size_t>(q - p)))) return false;
        if (q == end) return true;
        p = q + 1;
    }
}

// A variant seen the same way from every list.
struct VariantView {
    std::string_view modifiers;
    std::string_view value;
    std::string_view deprecation;  // null data: none
};

// The variants of a static list, a run-time list, or the one variant of the
// inline character form.
class ListView {
public:
    static ListView of_static(std::span<const SymbolVariant> list) noexcept {
        ListView v;
        v.static_ = list;
        v.size_ = list.size();
        return v;
    }
    static ListView of_record(const ModifiedSymbol& m) noexcept {
        // A record either owns its variants or refers to a static list, and the owned flag decides
        // which of the two is read.
        if (!m.owned) return of_static(m.static_list);
        ListView v;
        v.owned_ = &m.owned_list;
        v.size_ = m.owned_list.size();
        return v;
    }
    static ListView of_single(std::string_view text) noexcept {
        ListView v;
        v.single_ = text;
        v.size_ = 1;
        v.is_single_ = true;
        return v;
    }

    std::size_t size() const noexcept { return size_; }
    VariantView operator[](std::size_t i) const noexcept {
        // The single form ignores the index and has no modifiers or deprecation.
        if (is_single_) return {{}, single_, {}};
        if (owned_) {
            const OwnedSymbolVariant& o = (*owned_)[i];
            // Variants made at run time carry no deprecation, so its view stays null.
            return {o.modifiers.view(), o.value.view(), {}};
        }
        const SymbolVariant& s = static_[i];
        return {s.modifiers, s.value, s.deprecation};
    }

private:
    std::span<const SymbolVariant> static_;
    const morla_utils::CowVec<OwnedSymbolVariant>* owned_ = nullptr;
    std::string_view single_;
    std::size_t size_ = 0;
    bool is_single_ = false;
};

// The list and applied modifiers of a symbol that has variants (the inline
// character form included).
struct Variants {
    ListView list;
    std::string_view applied;
};

// Only a Modified symbol has applied modifiers; for the other kinds that view is empty. The views
// point into the symbol or its record, so the symbol has to outlive the result.
Variants variants_of(const Symbol& s) noexcept {
    switch (s.kind()) {
        case SymbolRepr::Plain:
            return {ListView::of_single(s.plain_text()), {}};
        case SymbolRepr::Static:
            return {ListView::of_static(s.static_list()), {}};
        case SymbolRepr::Modified: {
            const ModifiedSymbol& m = s.modified_record();
            return {ListView::of_record(m), m.modifiers.view()};
        }
    }
    return {};
}

// Counts separators plus one: "l.long" has 2 names, the empty list 0.
std::size_t name_count(std::string_view list) noexcept {
    return list.empty() ? 0 : static_cast<std::size_t>(std::count(list.begin(), list.end(), '.')) + 1;
}

// Picks the variant to show. A candidate must have every applied modifier; among candidates more
// matched names win, then fewer names in total, then the earlier position. With "r" applied to the
// variants "l", "r.long" and "r", the last two qualify with one match each, and "r" wins with 1
// name against 2. No candidate gives nullopt.
std::optional<std::size_t> select_in(const ListView& list, std::string_view applied) noexcept {
    std::optional<std::size_t> best;
    std::size_t best_matched = 0;
    std::size_t best_total = 0;
    for (std::size_t i = 0, n = list.size(); i < n; ++i) {
        const std::string_view mods = list[i].modifiers;
        if (!applied.empty() && !modifiers_contain_all(mods, applied)) continue;
        const std::size_t total = name_count(mods);
        if (applied.empty()) {
            // Nothing applied: the first of the fewest; none beats no modifiers.
            if (!best || total < best_total) {
                best = i;
                best_total = total;
                // A variant without modifiers cannot be beaten, and the first one counts, so the
                // search can end.
                if (total == 0) break;
            }
            continue;
        }
        std::size_t matched = 0;
        each_name(mods, [&](std::string_view name) {
            if (modifiers_contain(applied, name)) ++matched;
            return true;
        });
        // The comparisons are strict, so a full tie leaves the earlier variant in place.
        if (!best || matched > best_matched || (matched == best_matched && total < best_total)) {
            best = i;
            best_matched = matched;
            best_total = total;
        }
    }
    return best;
}

// Whether a deprecation exists is compared separately from its text, since a null view and an
// empty one would compare equal as strings.
bool same_variant(const VariantView& a, const VariantView& b) noexcept {
    const bool a_dep = a.deprecation.data() != nullptr;
    const bool b_dep = b.deprecation.data() != nullptr;
    return a.modifiers == b.modifiers && a.value == b.value && a_dep == b_dep &&
           (!a_dep || a.deprecation == b.deprecation);
}

// Order matters: the same variants listed in another order make a different list.
bool same_list(const ListView& a, const ListView& b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same_variant(a[i], b[i])) return false;
    }
    return true;
}

// Has to cover the same parts as same_variant, including whether a deprecation exists, so that
// equal variants hash alike.
void hash_variant(const VariantView& v, morla_utils::Hasher& h) {
    h.write_str(v.modifiers);
    h.write_str(v.value);
    h.write_bool(v.deprecation.data() != nullptr);
    if (v.deprecation.data()) h.write_str(v.deprecation);
}

// The form a symbol is compared and hashed as: the inline character form is
// the run-time symbol of one variant.
SymbolRepr compared_form(const Symbol& s) noexcept {
    return s.is_inline_char() ? SymbolRepr::Modified : s.kind();
}

// ---- symbols as functions ---------------------------------------------

std::atomic<const MathCallables*> g_math_callables{nullptr};

// ---- the constructor ------------------------------------------------------

constexpr std::string_view kSource = "foundations/symbol";

cast::AcceptedTypes variant_accepted() { return cast::accepted_types_of({&ty::kStrType, &ty::kArrayType}); }

// The text of a string or a symbol.
diag::HintedResult<CompactStr> text_from_value(Value v) {
    if (v.is(ValueKind::Str)) return std::move(v.as_str());
    if (v.is(ValueKind::Symbol)) return symbol_get(v.as_symbol());
    return err(cast::expected_found_type(ty::kStrType, v));
}

// Adds the argument's own span to the converted variant, so that construct_impl can point an error
// at the one variant that caused it.
struct VariantCast {
    using Output = VariantArg;
    static diag::HintedResult<VariantArg> cast(Value&& v, morla_syntax::Span span) {
        MORLA_TRY_ASSIGN(VariantArg out, symbol_variant_from_value(std::move(v)));
        out.span = span;
        return out;
    }
};

// The variants are taken before finish is called on the remaining arguments. The call's span goes
// along for the case of no variants, where there is no argument to point at.
diag::SourceResult<Value> construct_call(engine::Engine&, const context::Context&, args::Args& args) {
    MORLA_TRY_ASSIGN(std::vector<VariantArg> variants, args::take_all_positional<VariantCast>(args));
    MORLA_TRY(args.finish());
    MORLA_TRY_ASSIGN(Symbol s, construct_impl(args.span, std::move(variants)));
    return Value::from_symbol(std::move(s));
}

std::vector<native::ParamInfo> construct_params() {
    return {native::param_variadic(
        "variants", variant_accepted(),
        "The variants of the symbol.\n\nCan be a just a string consisting of a single character for the\n"
        "modifierless variant or an array with two strings specifying the\nmodifiers and the symbol. "
        "Individual modifiers should be separated\nby dots. When displaying a symbol, Morla selects the "
        "first from the\nvariants that have all attached modifiers and the minimum number of\nother "
        "modifiers.",
        "Symbol::construct::variants")};
}

cast::AcceptedTypes returns_symbol() { return cast::AcceptedTypes::of_type(ty::kSymbolType); }

const native::NativeFuncRecord kSymbolConstruct = {
    .call = &construct_call,
    .name = "symbol",
    .title = "Construct",
    .docs =
        "Create a custom symbol with modifiers.\n\nEach variant pairs a dot-separated list of modifiers "
        "with the text shown for it; the variant without modifiers is the one shown by default.",
    .source_path = kSource,
    .qualified_name = "Symbol::construct",
    .params = &construct_params,
    .returns = &returns_symbol,
};

// An empty hint means that none is attached.
Diagnostic variant_error(morla_syntax::Span span, std::string message, std::string_view hint = {}) {
    Diagnostic d = Diagnostic::error(span, CompactStr(message));
    if (!hint.empty()) diag::diagnostic_push_hint(d, CompactStr(hint));
    return d;
}

// True when the first grapheme cluster reaches the end of the text. A letter with a combining
// accent passes although it is two code points; "ab" fails because its first cluster ends at 1 of
// 2 bytes. Empty text fails.
bool is_one_cluster(std::string_view text) {
    return !text.empty() && str::unicode::first_grapheme_end(text) == text.size();
}

}  // namespace

// ---- Symbol ---------------------------------------------------------------

Symbol Symbol::from_static(std::span<const SymbolVariant> list) noexcept {
    Symbol s(SymbolRepr::Static);
    s.w0_ = reinterpret_cast<std::uintptr_t>(list.data());
    s.w1_ = static_cast<std::uint32_t>(list.size());
    s.shown_ = kShownUnknown;
    // The variant shown with nothing applied is worked out once, here, if the index is sure to fit
    // below the kShownUnknown marker. An empty list stores 0, which select_variant checks against
    // the list size before use.
    if (list.size() < kShownUnknown) {
        s.shown_ = static_cast<std::uint16_t>(select_in(ListView::of_static(list), {}).value_or(0));
    }
    return s;
}

// Stores the character inside the symbol itself, with no record or outside text: its UTF-8 bytes
// in w0_ and their number in w1_. An arrow such as U+2192 takes 3 bytes. The kind is Plain, and
// the inline_ flag tells it from other plain symbols.
Symbol Symbol::single(char32_t c) noexcept {
    Symbol s(SymbolRepr::Plain);
    s.inline_ = true;
    char buf[4];
    const std::size_t n = morla_utils::utf8::encode(c, buf);
    std::memcpy(&s.w0_, buf, n);
    s.w1_ = static_cast<std::uint32_t>(n);
    return s;
}

// Gives a record that this symbol may change. Only a symbol of kind Modified has one; for other
// kinds this panics.
ModifiedSymbol& Symbol::modified_record_mut() {
    if (kind_ != SymbolRepr::Modified) morla_utils::panic("a symbol without a record was changed as one");
    // A record shared with other symbols is copied first, or the change would show in them too.
    // After the swap the temporary holds the old record and gives up this symbol's share in it.
    if (!record()->arc_is_unique()) {
        auto* copy = new ModifiedSymbol(*record());
        Symbol::modified(copy).swap(*this);
    }
    return *record();
}

// ---- modifier lists -----------------------------------------------------

bool modifiers_contain(std::string_view list, std::string_view name) noexcept {
    if (list.empty()) return false;
    const char* p = list.data();
    const char* const end = p + list.size();
    while (true) {
        const char* q = p;
        while (q != end && *q != '.') ++q;
        if (static_cast<std::size_t>(q - p) == name.size() && std::equal(p, q, name.data())) return true;
        if (q == end) return false;
        p = q + 1;
    }
}

// True for an empty applied list, and the order of names is irrelevant. It stops at the first name
// that is missing.
bool modifiers_contain_all(std::string_view list, std::string_view applied) noexcept {
    return each_name(applied, [&](std::string_view name) { return modifiers_contain(list, name); });
}

// Moves forward from pos_ to the next name that is not applied and leaves it in current_; npos
// marks the end. For the list "l.r.long" with "r" applied it stops at "l" and later at "long".
void RemainingModifiers::iterator::settle() noexcept {
    while (pos_ != std::string_view::npos) {
        const std::size_t dot = list_.find('.', pos_);
        const std::size_t end = dot == std::string_view::npos ? list_.size() : dot;
        current_ = list_.substr(pos_, end - pos_);
        if (!modifiers_contain(applied_, current_)) return;
        pos_ = dot == std::string_view::npos ? std::string_view::npos : dot + 1;
    }
}

void RemainingModifiers::iterator::advance() noexcept {
    // This is the position of the dot after the current name, or the end of the list. Only in the
    // first case is there another name, one character further on.
    const std::size_t next = pos_ + current_.size();
    pos_ = next >= list_.size() ? std::string_view::npos : next + 1;
    settle();
}

// ---- reading symbols ------------------------------------------------------

std::optional<std::size_t> select_variant(const Symbol& s) noexcept {
    switch (s.kind()) {
        case SymbolRepr::Plain:
            return 0;
        case SymbolRepr::Static:
            // The check fails for an empty list, whose stored 0 points at nothing.
            if (s.static_shown() < s.static_list().size()) return s.static_shown();
            break;
        case SymbolRepr::Modified: {
            const ModifiedSymbol& m = s.modified_record();
            if (m.selected != ModifiedSymbol::kNotSelected) return m.selected;
            break;
        }
    }
    const Variants v = variants_of(s);
    return select_in(v.list, v.applied);
}

// The view may point into the symbol itself or its record, so it must not be kept longer than the
// symbol.
std::string_view symbol_text(const Symbol& s) noexcept {
    if (s.kind() == SymbolRepr::Plain) return s.plain_text();
    const Variants v = variants_of(s);
    // With no variants there is nothing to index, so the text is empty.
    if (v.list.size() == 0) return {};
    // A record without a candidate cannot be made through field access;
    // show its first variant rather than nothing.
    const std::size_t i = select_variant(s).value_or(0);
    return v.list[i < v.list.size() ? i : 0].value;
}

// Two symbols are equal only if they have the same form: a static symbol differs from a run-time
// one even when both list the same variants. A character from Symbol::single equals a constructed
// symbol whose one variant has that text and no modifiers.
bool symbol_eq(const Symbol& a, const Symbol& b) noexcept {
    const SymbolRepr form = compared_form(a);
    if (form != compared_form(b)) return false;
    // Shared storage settles the question without comparing the lists.
    if (a.ptr_eq(b)) return true;
    switch (form) {
        case SymbolRepr::Plain:
            return a.plain_text() == b.plain_text();
        case SymbolRepr::Static:
            return same_list(ListView::of_static(a.static_list()), ListView::of_static(b.static_list()));
        case SymbolRepr::Modified: {
            const Variants x = variants_of(a);
            const Variants y = variants_of(b);
            // The applied modifiers are compared as text, so "a.b" and "b.a" are different here
            // even if both choose the same variant.
            return x.applied == y.applied && same_list(x.list, y.list);
        }
    }
    return false;
}

// Must follow symbol_eq: it hashes the compared form and not the stored kind, so an inline
// character hashes like the constructed symbol it equals.
void symbol_hash(const Symbol& s, morla_utils::Hasher& h) {
    const SymbolRepr form = compared_form(s);
    h.write_variant(static_cast<std::size_t>(form));
    if (form == SymbolRepr::Plain) {
        h.write_str(s.plain_text());
        return;
    }
    const Variants v = variants_of(s);
    h.write_usize(v.list.size());
    for (std::size_t i = 0; i < v.list.size(); ++i) hash_variant(v.list[i], h);
    // Only the Modified form can have applied modifiers, and symbol_eq compares them only there.
    if (form == SymbolRepr::Modified) h.write_str(v.applied);
}

// Shows what can still be chosen: variants lacking an applied modifier are left out, and applied
// names are removed from the others. With "l" applied, a variant "l" of text "x" prints as "x" and
// a variant "l.long" of text "y" as ("long", "y").
morla_utils::CompactStr symbol_repr(const Symbol& s) {
    // A plain symbol that is not an inline character is written as a single string. The inline one
    // goes on to the list form, in line with how it is compared.
    if (s.kind() == SymbolRepr::Plain && !s.is_inline_char()) {
        std::string out = "symbol(";
        out += repr::string_repr(s.plain_text());
        out += ')';
        return CompactStr(out);
    }
    const Variants v = variants_of(s);
    std::vector<std::string> items;
    items.reserve(v.list.size());
    std::string rest;
    for (std::size_t i = 0; i < v.list.size(); ++i) {
        const VariantView var = v.list[i];
        if (!modifiers_contain_all(var.modifiers, v.applied)) continue;
        // The buffer is reused for each variant, so it has to be emptied first.
        rest.clear();
        for (std::string_view name : remaining_modifiers(var.modifiers, v.applied)) {
            if (!rest.empty()) rest.push_back('.');
            rest.append(name);
        }
        if (rest.empty()) {
            items.push_back(repr::string_repr(var.value));
        } else {
            std::string item = "(";
            item += repr::string_repr(rest);
            item += ", ";
            item += repr::string_repr(var.value);
            item += ')';
            items.push_back(std::move(item));
        }
    }
    std::string out = "symbol";
    out += repr::pretty_array_like(items, false);
    return CompactStr(out);
}

// ---- making symbols -------------------------------------------------------

Value symbol_from_char(char32_t c) { return Value::from_symbol(Symbol::single(c)); }

// Works on its own copy of the symbol, so on an error the half-changed copy is dropped and the
// caller's symbol is unaffected. Plain symbols, inline characters included, have no modifiers to
// offer.
diag::StrResult<ModifierApplied> symbol_apply_modifier(Symbol s, std::string_view modifier) {
    if (s.kind() == SymbolRepr::Plain) return err(CompactStr("unknown symbol modifier"));
    if (s.kind() == SymbolRepr::Static) {
        auto* record = new ModifiedSymbol();
        // The new record refers to the same static list instead of copying its variants; it exists
        // to hold the applied modifiers.
        record->static_list = s.static_list();
        s = Symbol::modified(record);
    }
    ModifiedSymbol& record = s.modified_record_mut();
    // Applied names are joined in the order they come: "l" followed by "long" becomes "l.long".
    if (!record.modifiers.empty()) record.modifiers.push('.');
    record.modifiers.append(modifier);
    const ListView list = ListView::of_record(record);
    // The choice is made anew from all the modifiers applied so far, because each further one
    // narrows the candidates. None left means that this modifier is unknown in combination with
    // the earlier ones.
    const std::optional<std::size_t> best = select_in(list, record.modifiers.view());
    if (!best) return err(CompactStr("unknown symbol modifier"));
    record.selected = static_cast<std::uint32_t>(*best);
    // Moving the symbol does not move the record, which is on the heap and now held by out, so the
    // record reference below stays valid.
    ModifierApplied out{std::move(s), std::nullopt};
    const std::string_view deprecation = list[*best].deprecation;
    // The record remembers that it has warned, so a chain of modifiers reports a deprecated
    // variant once and not again at each step.
    if (deprecation.data() && !record.deprecated) {
        record.deprecated = true;
        out.warning = deprecation;
    }
    return out;
}

// A string or symbol alone is a variant without modifiers; an array gives the modifiers first and
// the text second. The span is left unset here and filled in by VariantCast.
diag::HintedResult<VariantArg> symbol_variant_from_value(Value value) {
    switch (value.kind()) {
        case ValueKind::Str:
            return VariantArg{CompactStr(), std::move(value.as_str()), {}};
        case ValueKind::Symbol:
            return VariantArg{CompactStr(), symbol_get(value.as_symbol()), {}};
        case ValueKind::Array: {
            const Array& items = value.as_array();
            // The size is checked before the two entries are read by index.
            if (items.size() != 2)
                return err(diag::HintedString("variant array must contain exactly two entries"));
            MORLA_TRY_ASSIGN(CompactStr modifiers, text_from_value(items[0]));
            MORLA_TRY_ASSIGN(CompactStr text, text_from_value(items[1]));
            return VariantArg{std::move(modifiers), std::move(text), {}};
        }
        default:
            return err(cast::expected_found_error(variant_accepted(), value));
    }
}

// Checks all variants and gathers the errors, so that one call can report several problems, and
// builds the symbol only if there are none. Without any variant it fails at the span of the call.
diag::SourceResult<Symbol> construct_impl(morla_syntax::Span call_span, std::vector<VariantArg> variants) {
    if (variants.empty()) return err(diag::error_at_span_list(call_span, "expected at least one variant"));
    DiagnosticList errors;
    // Sorted modifier names joined by "." -> the first variant that had them.
    std::unordered_map<std::string, std::size_t> seen;
    // The names are views into the strings of variants, so those strings must stay in place until
    // this loop is done. They are moved into the record only afterwards.
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const VariantArg& v = variants[i];
        const std::string_view value = v.value.view();
        const std::string_view mods = v.modifiers.view();
        // A bad value does not end the check of this variant; its modifiers may add an error of
        // their own.
        if (!is_one_cluster(value)) {
            errors.push_back(variant_error(v.span, "invalid variant value: " + repr::string_repr(value),
                                           "variant value must be exactly one grapheme cluster"));
        }
        names.clear();
        bool valid = true;
        each_name(mods, [&](std::string_view name) {
            // Also catches the empty names that a leading, trailing or doubled dot produces. The
            // first bad name ends the check of this list.
            if (name.empty() || !morla_syntax::lexer::is_ident(name)) {
                errors.push_back(
                    variant_error(v.span, "invalid symbol modifier: " + repr::string_repr(name)));
                valid = false;
                return false;
            }
            names.push_back(name);
            return true;
        });
        // A variant with invalid or repeated modifiers is not entered in seen, so later variants
        // are not reported as duplicates of it.
        if (!valid) continue;
        // Sorting puts equal names side by side for the duplicate check and makes the key
        // independent of order: "b.a" and "a.b" both become "a.b".
        std::sort(names.begin(), names.end());
        const auto dup = std::adjacent_find(names.begin(), names.end());
        if (dup != names.end()) {
            errors.push_back(variant_error(v.span,
                                           "duplicate modifier within variant: " + repr::string_repr(*dup),
                                           "modifiers are not ordered, so each one may appear only once"));
            continue;
        }
        std::string key;
        for (std::string_view name : names) {
            if (!key.empty()) key.push_back('.');
            key.append(name);
        }
        // The first variant with a key keeps its place, so later ones are compared with that one.
        // The default variant has the empty key.
        const auto [it, inserted] = seen.try_emplace(std::move(key), i);
        if (inserted) continue;
        if (mods.empty()) {
            errors.push_back(variant_error(v.span, "duplicate default variant"));
        } else if (mods == variants[it->second].modifiers.view()) {
            errors.push_back(variant_error(v.span, "duplicate variant: " + repr::string_repr(mods)));
        } else {
            errors.push_back(
                variant_error(v.span, "duplicate variant: " + repr::string_repr(mods),
                              "variants with the same modifiers are identical, regardless of their "
                              "order"));
        }
    }
    if (!errors.empty()) return err(std::move(errors));
    auto* record = new ModifiedSymbol();
    // Has to be set before of_record is called below, which would otherwise look at the static
    // list of the record.
    record->owned = true;
    record->owned_list.reserve(variants.size());
    for (VariantArg& v : variants) {
        record->owned_list.push_back(OwnedSymbolVariant{std::move(v.modifiers), std::move(v.value)});
    }
    // The list is not empty at this point and nothing is applied, so the search always finds a
    // variant.
    record->selected = static_cast<std::uint32_t>(select_in(ListView::of_record(*record), {}).value_or(0));
    return Symbol::modified(record);
}

const native::NativeFuncRecord* constructor_record() { return &kSymbolConstruct; }

// ---- symbols as functions -------------------------------------------------

void set_math_callables(const MathCallables* callables) noexcept {
    // The release store pairs with the acquire loads in the lookups: a thread that sees the
    // pointer also sees the table behind it filled in. Only the pointer is kept, so the table must
    // outlive its use.
    g_math_callables.store(callables, std::memory_order_release);
}

// Handles symbols of exactly one code point. Left ceiling and left floor have functions of their
// own, and other characters go to the delimiter callback. Before the table is set, or where an
// entry is missing, the result is nullopt.
std::optional<func::Func> callable_symbol_lookup_a(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t len = 0;
    const char32_t c = morla_utils::utf8::decode(text, 0, len);
    // The decoded length falls short of the text when more code points follow.
    if (len != text.size()) return std::nullopt;
    const MathCallables* math = g_math_callables.load(std::memory_order_acquire);
    if (!math) return std::nullopt;
    if (c == U'\u2308') return math->ceil ? std::optional(func::Func::native(*math->ceil)) : std::nullopt;
    if (c == U'\u230A') return math->floor ? std::optional(func::Func::native(*math->floor)) : std::nullopt;
    return math->delimiter ? math->delimiter(c) : std::nullopt;
}

// Passes the whole text on, so unlike the other lookup it is not limited to one code point.
std::optional<func::Func> callable_symbol_lookup_b(std::string_view text) {
    const MathCallables* math = g_math_callables.load(std::memory_order_acquire);
    if (!math || !math->accent) return std::nullopt;
    return math->accent(text);
}

// Works on the text that the symbol shows, so applied modifiers can change which function is
// found. The accent lookup goes first and wins if both would answer.
diag::HintedResult<func::Func> symbol_to_func(const Symbol& s) {
    const std::string_view text = symbol_text(s);
    if (std::optional<func::Func> f = callable_symbol_lookup_b(text)) return std::move(*f);
    if (std::optional<func::Func> f = callable_symbol_lookup_a(text)) return std::move(*f);
    return err(diag::HintedString(CompactStr("symbol " + std::string(text) + " is not callable")));
}

namespace {
// Function casts reach symbols through this hook.
[[maybe_unused]] const bool kSymbolFuncHookInstalled = (func::set_symbol_func_hook(&symbol_to_func), true);
}  // namespace

}  // namespace morla_library::foundations::symbol

namespace morla_library::symbols {

// Binds each entry under its name in the target scope. Module entries are handled by recursion, so
// nesting in the catalogue becomes nested modules.
void define_symbol_tree(foundations::scope::Scope& target, std::span<const CatalogueEntry> entries) {
    using foundations::Value;
    using foundations::symbol::Symbol;
    for (const CatalogueEntry& entry : entries) {
        Value value;
        switch (entry.kind) {
            case CatalogueKind::Module: {
                foundations::scope::Scope child;
                // The child scope is filled before it is moved into the module value.
                define_symbol_tree(child, entry.children());
                value =
                    Value::from_module(foundations::module::module_from_scope(entry.name, std::move(child)));
                break;
            }
            case CatalogueKind::Text:
                value = Value::from_symbol(Symbol::plain(entry.text()));
                break;
            case CatalogueKind::Variants:
                // The symbol keeps pointing at the variants of the entry, so they must outlive
                // every symbol made from them.
                value = Value::from_symbol(Symbol::from_static(entry.variants()));
                break;
        }
        // The bindings come from a table and not from a source file, so their span is detached.
        // The category is that of the scope being filled.
        foundations::scope::Binding binding(std::move(value), morla_syntax::span::span_detached(),
                                            target.category());
        binding.deprecation = entry.deprecation;
        target.bind(morla_utils::CompactStr(entry.name), std::move(binding));
    }
}

// Fills the target from the top of the catalogue.
void define_symbol_tree(foundations::scope::Scope& target) { define_symbol_tree(target, catalogue_root()); }

}  // namespace morla_library::symbols
