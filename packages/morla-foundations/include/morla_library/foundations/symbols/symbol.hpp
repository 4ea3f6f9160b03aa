#pragma once
// Symbol: a character with named variants (arrow.r.double). Three forms:
// a plain text without variants; a static list of variants from the
// catalogue, nothing applied; or a shared record of a variant list with the
// modifiers applied so far (also the form of symbols built at run time).
//
// Modifier lists are texts of names joined by "." ("r.double"); the empty
// text is the empty list. The order of the names carries no meaning.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/runtime/diag.hpp"
#include "morla_library/foundations/value/value.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::native {
struct NativeFuncRecord;
}
namespace morla_library::foundations::func {
class Func;
}

namespace morla_library::foundations::symbol {

// A variant of the static catalogue; a deprecation with a null data pointer
// is absent.
struct SymbolVariant {
    std::string_view modifiers;  // "r.double"
    std::string_view value;
    std::string_view deprecation;

    bool deprecated() const noexcept { return deprecation.data() != nullptr; }
};

// A variant made at run time (the symbol constructor); never deprecated.
struct OwnedSymbolVariant {
    morla_utils::CompactStr modifiers;
    morla_utils::CompactStr value;
};

// The shared record of the modified form. Copied before a change while
// another symbol shares it.
struct ModifiedSymbol : morla_utils::RefCounted {
    // One of the two lists: the static one unless `owned` is set.
    std::span<const SymbolVariant> static_list;
    morla_utils::CowVec<OwnedSymbolVariant> owned_list;
    bool owned = false;
    morla_utils::CompactStr modifiers;  // applied so far, in order, "."-joined
    // Set once a deprecated variant has been warned about, so that a symbol
    // and the symbols made from it warn only once.
    bool deprecated = false;
    // The variant shown for the applied modifiers, kept by the operations
    // that change them; kNotSelected makes readers choose it themselves.
    static constexpr std::uint32_t kNotSelected = 0xFFFFFFFF;
    std::uint32_t selected = kNotSelected;
};

enum class SymbolRepr : std::uint8_t { Plain = 0, Static = 1, Modified = 2 };

class Symbol {
public:
    // A plain symbol of one character. It is stored inline (no allocation)
    // and behaves exactly like a run-time symbol with that one variant.
    static Symbol single(char32_t c) noexcept;
    // A plain symbol of a static text (the catalogue's single entries).
    static Symbol plain(std::string_view static_text) noexcept {
        Symbol s(SymbolRepr::Plain);
        s.w0_ = reinterpret_cast<std::uintptr_t>(static_text.data());
        s.w1_ = static_cast<std::uint32_t>(static_text.size());
        return s;
    }
    // A catalogue list with nothing applied; the variant it shows is chosen
    // here, once.
    static Symbol from_static(std::span<const SymbolVariant> list) noexcept;
    // Takes over a new record (count 1).
    static Symbol modified(ModifiedSymbol* record) noexcept {
        Symbol s(SymbolRepr::Modified);
        s.w0_ = reinterpret_cast<std::uintptr_t>(record);
        return s;
    }

    Symbol(const Symbol& o) noexcept
        : w0_(o.w0_), w1_(o.w1_), kind_(o.kind_), inline_(o.inline_), shown_(o.shown_) {
        if (kind_ == SymbolRepr::Modified) record()->arc_retain();
    }
    Symbol(Symbol&& o) noexcept
        : w0_(o.w0_), w1_(o.w1_), kind_(o.kind_), inline_(o.inline_), shown_(o.shown_) {
        o.kind_ = SymbolRepr::Plain;
        o.inline_ = true;
        o.w0_ = 0;
        o.w1_ = 0;
    }
    ~Symbol() { release(); }
    Symbol& operator=(const Symbol& o) noexcept {
        Symbol(o).swap(*this);
        return *this;
    }
    Symbol& operator=(Symbol&& o) noexcept {
        Symbol(std::move(o)).swap(*this);
        return *this;
    }
    void swap(Symbol& o) noexcept {
        std::swap(w0_, o.w0_);
        std::swap(w1_, o.w1_);
        std::swap(kind_, o.kind_);
        std::swap(inline_, o.inline_);
        std::swap(shown_, o.shown_);
    }

    SymbolRepr kind() const noexcept { return kind_; }
    // The text of a plain symbol.
    std::string_view plain_text() const noexcept {
        if (inline_) return {reinterpret_cast<const char*>(&w0_), w1_};
        return {reinterpret_cast<const char*>(w0_), w1_};
    }
    // Whether a plain symbol is the inline one-character form.
    bool is_inline_char() const noexcept { return kind_ == SymbolRepr::Plain && inline_; }
    std::span<const SymbolVariant> static_list() const noexcept {
        return {reinterpret_cast<const SymbolVariant*>(w0_), w1_};
    }
    // The index of the variant a static symbol shows.
    std::size_t static_shown() const noexcept { return shown_; }
    const ModifiedSymbol& modified_record() const noexcept { return *record(); }
    // The record for changing: copied first when another symbol shares it.
    ModifiedSymbol& modified_record_mut();
    bool ptr_eq(const Symbol& o) const noexcept {
        return kind_ == o.kind_ && inline_ == o.inline_ && w0_ == o.w0_ && w1_ == o.w1_;
    }

private:
    static constexpr std::uint16_t kShownUnknown = 0xFFFF;  // a list too long to keep the index

    explicit Symbol(SymbolRepr k) noexcept : w0_(0), w1_(0), kind_(k), inline_(false), shown_(0) {}
    ModifiedSymbol* record() const noexcept { return reinterpret_cast<ModifiedSymbol*>(w0_); }
    void release() noexcept {
        if (kind_ == SymbolRepr::Modified && record()->arc_release()) delete record();
    }

    std::uint64_t w0_;  // text or list pointer, record pointer, or inline bytes
    std::uint32_t w1_;  // text or list length
    SymbolRepr kind_;
    bool inline_;          // plain text kept in w0_
    std::uint16_t shown_;  // static: the index of the variant shown
};

static_assert(sizeof(Symbol) == 16 && alignof(Symbol) <= 8);

// ---- modifier lists -------------------------------------------------------

// Whether `name` is one of the list's names.
bool modifiers_contain(std::string_view list, std::string_view name) noexcept;
// Whether every name of `applied` is one of the list's names.
bool modifiers_contain_all(std::string_view list, std::string_view applied) noexcept;

// The names of a variant's modifier list that are not among the applied
// ones, in order.
class RemainingModifiers {
public:
    class iterator {
    public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        iterator() = default;
        std::string_view operator*() const noexcept { return current_; }
        iterator& operator++() noexcept {
            advance();
            return *this;
        }
        iterator operator++(int) noexcept {
            iterator t = *this;
            advance();
            return t;
        }
        friend bool operator==(const iterator& a, const iterator& b) noexcept { return a.pos_ == b.pos_; }

    private:
        friend class RemainingModifiers;
        iterator(std::string_view list, std::string_view applied, std::size_t pos) noexcept
            : list_(list), applied_(applied), pos_(pos) {
            settle();
        }
        void advance() noexcept;
        void settle() noexcept;

        std::string_view list_, applied_, current_;
        std::size_t pos_ = std::string_view::npos;  // start of the current name; npos at the end
    };

    RemainingModifiers(std::string_view list, std::string_view applied) noexcept
        : list_(list), applied_(applied) {}
    iterator begin() const noexcept { return list_.empty() ? end() : iterator(list_, applied_, 0); }
    iterator end() const noexcept { return iterator(); }

private:
    std::string_view list_, applied_;
};

inline RemainingModifiers remaining_modifiers(std::string_view variant, std::string_view applied) noexcept {
    return RemainingModifiers(variant, applied);
}

// ---- reading symbols ------------------------------------------------------

// The symbol's current text, borrowed from the symbol (or the static
// catalogue): a plain symbol's text; otherwise, among the variants that hold
// every applied modifier, the one with the most of them, then the fewest
// modifiers in all, then the earliest.
std::string_view symbol_text(const Symbol& s) noexcept;
// The same text as an owned string.
inline morla_utils::CompactStr symbol_get(const Symbol& s) { return morla_utils::CompactStr(symbol_text(s)); }

// The index of the variant chosen for the applied modifiers, if any variant
// holds them all.
std::optional<std::size_t> select_variant(const Symbol& s) noexcept;

// Same form and equal contents (the inline character form counts as the
// run-time symbol of one variant); two modified symbols sharing one record
// are equal at once.
bool symbol_eq(const Symbol& a, const Symbol& b) noexcept;
void symbol_hash(const Symbol& s, morla_utils::Hasher& h);

// The language representation: symbol("x") for a plain symbol, otherwise
// symbol(...) listing the variants that hold the applied modifiers.
morla_utils::CompactStr symbol_repr(const Symbol& s);

// ---- making symbols -------------------------------------------------------

// A symbol value of one character (shorthands, escapes).
Value symbol_from_char(char32_t c);

// A symbol with `modifier` appended to its applied modifiers (field access
// `sym.arrow.r`). Fails with "unknown symbol modifier" for a plain symbol or
// when no variant holds every applied modifier.
struct ModifierApplied {
    Symbol symbol;
    // The deprecation message to warn about, present only the first time a
    // deprecated variant is chosen through this symbol's record.
    std::optional<std::string_view> warning;
};
diag::StrResult<ModifierApplied> symbol_apply_modifier(Symbol s, std::string_view modifier);

// One argument of the constructor: its modifier text and value.
struct VariantArg {
    morla_utils::CompactStr modifiers;
    morla_utils::CompactStr value;
    morla_syntax::Span span;
};
// The cast of one `variants` argument: a string or symbol is the default
// variant; an array holds exactly the modifiers and the value.
diag::HintedResult<VariantArg> symbol_variant_from_value(Value value);
// `Symbol::construct`'s body: checks every variant and reports all errors
// together, else builds the run-time symbol.
diag::SourceResult<Symbol> construct_impl(morla_syntax::Span call_span, std::vector<VariantArg> variants);

// The constructor record (`Symbol::construct`), for the type record.
const native::NativeFuncRecord* constructor_record();

// ---- symbols as functions -------------------------------------------------

// What the math library supplies for calling symbols: the accent function of
// a text (through its accent table), the delimiter function of an opening
// delimiter character, and the `ceil` and `floor` natives.
struct MathCallables {
    std::optional<func::Func> (*accent)(std::string_view text) = nullptr;
    std::optional<func::Func> (*delimiter)(char32_t c) = nullptr;
    const native::NativeFuncRecord* ceil = nullptr;
    const native::NativeFuncRecord* floor = nullptr;
};
// Installs the math library's callables (a static record, kept for the
// process).
void set_math_callables(const MathCallables* callables) noexcept;

// For exactly one character: ⌈ gives `ceil`, ⌊ `floor`, any other the
// delimiter function it opens, if any.
std::optional<func::Func> callable_symbol_lookup_a(std::string_view text);
// The accent function of an accent character or look-alike, if any.
std::optional<func::Func> callable_symbol_lookup_b(std::string_view text);
// A symbol used where a function is expected: its accent function, else the
// function of its one character, else "symbol {} is not callable".
diag::HintedResult<func::Func> symbol_to_func(const Symbol& s);

// ---- content --------------------------------------------------------------

// Content holding one symbol element with that text.
content::Content symbol_elem_from_str(morla_utils::CompactStr text);

}  // namespace morla_library::foundations::symbol
