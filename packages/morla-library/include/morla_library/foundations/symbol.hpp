#pragma once
// Symbol: a character with named variants (arrow.r.double). Three forms:
// a single character; a static list of variants from the catalogue; or a
// shared record of a list with the modifiers applied so far.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "morla_library/foundations/content.hpp"
#include "morla_utils/arc.hpp"
#include "morla_utils/compact_str.hpp"
#include "morla_utils/cow_vec.hpp"
#include "morla_utils/hash.hpp"

namespace morla_library::foundations::symbol {

// A variant of the static catalogue; an extra text with a null data pointer
// is absent.
struct SymbolVariant {
    std::string_view modifiers;  // "r.double"
    std::string_view text;
    std::string_view extra;
};

// A variant made at run time (the symbol constructor).
struct OwnedSymbolVariant {
    morla_utils::CompactStr modifiers;
    morla_utils::CompactStr text;
    std::optional<morla_utils::CompactStr> extra;
};

struct ModifiedSymbol : morla_utils::RefCounted {
    // One of the two lists: the static one unless `owned` is set.
    std::span<const SymbolVariant> static_list;
    morla_utils::CowVec<OwnedSymbolVariant> owned_list;
    bool owned = false;
    morla_utils::CompactStr modifiers;  // applied so far, "."-separated
};

enum class SymbolKind : std::uint8_t { Single = 0, Static = 1, Modified = 2 };

class Symbol {
public:
    static Symbol single(char32_t c) noexcept {
        Symbol s(SymbolKind::Single);
        s.w0_ = c;
        return s;
    }
    static Symbol from_static(std::span<const SymbolVariant> list) noexcept {
        Symbol s(SymbolKind::Static);
        s.w0_ = reinterpret_cast<std::uintptr_t>(list.data());
        s.w1_ = static_cast<std::uint32_t>(list.size());
        return s;
    }
    // Takes over a new record (count 1).
    static Symbol modified(ModifiedSymbol* record) noexcept {
        Symbol s(SymbolKind::Modified);
        s.w0_ = reinterpret_cast<std::uintptr_t>(record);
        return s;
    }

    Symbol(const Symbol& o) noexcept : w0_(o.w0_), w1_(o.w1_), kind_(o.kind_) {
        if (kind_ == SymbolKind::Modified) record()->arc_retain();
    }
    Symbol(Symbol&& o) noexcept : w0_(o.w0_), w1_(o.w1_), kind_(o.kind_) {
        o.kind_ = SymbolKind::Single;
        o.w0_ = 0;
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
    }

    SymbolKind kind() const noexcept { return kind_; }
    char32_t single_char() const noexcept { return static_cast<char32_t>(w0_); }
    std::span<const SymbolVariant> static_list() const noexcept {
        return {reinterpret_cast<const SymbolVariant*>(w0_), w1_};
    }
    const ModifiedSymbol& modified_record() const noexcept { return *record(); }

private:
    explicit Symbol(SymbolKind k) noexcept : w0_(0), w1_(0), kind_(k) {}
    ModifiedSymbol* record() const noexcept { return reinterpret_cast<ModifiedSymbol*>(w0_); }
    void release() noexcept {
        if (kind_ == SymbolKind::Modified && record()->arc_release()) delete record();
    }

    std::uint64_t w0_;
    std::uint32_t w1_;
    SymbolKind kind_;
};

static_assert(sizeof(Symbol) == 16 && alignof(Symbol) <= 8);

// Same kind and equal contents; two modified symbols sharing one record are
// equal at once.
bool symbol_eq(const Symbol& a, const Symbol& b) noexcept;
void symbol_hash(const Symbol& s, morla_utils::Hasher& h);

// The symbol's current text: a single character's text, otherwise the text
// of the variant whose modifiers are exactly the applied ones (the first
// variant when none is).
morla_utils::CompactStr symbol_get(const Symbol& s);
// Content holding one symbol element with that text.
content::Content symbol_elem_from_str(morla_utils::CompactStr text);
// The language text of a symbol.
morla_utils::CompactStr symbol_repr(const Symbol& s);

}  // namespace morla_library::foundations::symbol
