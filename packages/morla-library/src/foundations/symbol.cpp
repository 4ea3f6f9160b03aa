// Equality, hashing and the current text of symbols.
#include "morla_library/foundations/symbol.hpp"

#include <string>

#include "morla_library/foundations/repr.hpp"
#include "morla_library/foundations/str.hpp"
#include "morla_utils/utf8.hpp"

namespace morla_library::foundations::symbol {

namespace {

using morla_utils::utf8::append;

// A variant seen the same way from either list.
struct VariantView {
    // All three views borrow from the symbol's list, so a VariantView must not outlive that list
    // or see it change.
    std::string_view modifiers;
    std::string_view text;
    std::optional<std::string_view> extra;
};

// The owned flag decides which of the two lists counts, and variant_at has to follow the same
// choice for its indices to be in range.
std::size_t list_size(const ModifiedSymbol& m) noexcept {
    return m.owned ? m.owned_list.size() : m.static_list.size();
}

VariantView variant_at(const ModifiedSymbol& m, std::size_t i) noexcept {
    if (m.owned) {
        const OwnedSymbolVariant& v = m.owned_list[i];
        return {v.modifiers.view(), v.text.view(),
                v.extra ? std::optional<std::string_view>(v.extra->view()) : std::nullopt};
    }
    const SymbolVariant& v = m.static_list[i];
    // A null data pointer means that there is no extra text, whereas an empty text with a real
    // pointer is present but empty. Equality and hashing keep the two cases apart.
    return {v.modifiers, v.text, v.extra.data() ? std::optional<std::string_view>(v.extra) : std::nullopt};
}

VariantView static_at(std::span<const SymbolVariant> list, std::size_t i) noexcept {
    const SymbolVariant& v = list[i];
    return {v.modifiers, v.text, v.extra.data() ? std::optional<std::string_view>(v.extra) : std::nullopt};
}

bool same_variant(const VariantView& a, const VariantView& b) noexcept {
    return a.modifiers == b.modifiers && a.text == b.text && a.extra == b.extra;
}

// Covers the same fields as same_variant, so equal variants hash alike. The flag written before
// the extra text separates an absent one from an empty one.
void hash_variant(const VariantView& v, morla_utils::Hasher& h) {
    h.write_str(v.modifiers);
    h.write_str(v.text);
    h.write_usize(v.extra ? 1 : 0);
    if (v.extra) h.write_str(*v.extra);
}

}  // namespace

// Kinds are compared first, so a single character never equals a list symbol that shows the same
// text. Lists are compared in order, so the same variants in another order are unequal.
bool symbol_eq(const Symbol& a, const Symbol& b) noexcept {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case SymbolKind::Single:
            return a.single_char() == b.single_char();
        case SymbolKind::Static: {
            auto x = a.static_list();
            auto y = b.static_list();
            if (x.size() != y.size()) return false;
            // With equal sizes, the same start address means the very same list, which saves
            // walking it.
            if (x.data() == y.data()) return true;
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!same_variant(static_at(x, i), static_at(y, i))) return false;
            }
            return true;
        }
        case SymbolKind::Modified: {
            const ModifiedSymbol& x = a.modified_record();
            const ModifiedSymbol& y = b.modified_record();
            if (&x == &y) return true;
            // Where the lists are stored is not compared: an owned list equals a static one if the
            // variants and the selected modifiers agree.
            if (list_size(x) != list_size(y) || x.modifiers != y.modifiers) return false;
            for (std::size_t i = 0; i < list_size(x); ++i) {
                if (!same_variant(variant_at(x, i), variant_at(y, i))) return false;
            }
            return true;
        }
    }
    return false;
}

// Has to stay in step with symbol_eq: whatever is hashed here must also be compared there, or
// equal symbols could get different hashes. That is why the owned flag is left out.
void symbol_hash(const Symbol& s, morla_utils::Hasher& h) {
    h.write_variant(static_cast<std::size_t>(s.kind()));
    switch (s.kind()) {
        case SymbolKind::Single:
            h.write_u32(static_cast<std::uint32_t>(s.single_char()));
            return;
        case SymbolKind::Static: {
            auto list = s.static_list();
            h.write_usize(list.size());
            for (std::size_t i = 0; i < list.size(); ++i) hash_variant(static_at(list, i), h);
            return;
        }
        case SymbolKind::Modified: {
            const ModifiedSymbol& m = s.modified_record();
            h.write_usize(list_size(m));
            for (std::size_t i = 0; i < list_size(m); ++i) hash_variant(variant_at(m, i), h);
            h.write_str(m.modifiers.view());
            return;
        }
    }
}

morla_utils::CompactStr symbol_get(const Symbol& s) {
    switch (s.kind()) {
        case SymbolKind::Single: {
            std::string out;
            append(out, s.single_char());
            return morla_utils::CompactStr(out);
        }
        case SymbolKind::Static: {
            auto list = s.static_list();
            for (const SymbolVariant& v : list) {
                // The first variant without modifiers is the default. If there is none, the first
                // row stands in, and an empty list gives empty text.
                if (v.modifiers.empty()) return morla_utils::CompactStr(v.text);
            }
            return list.empty() ? morla_utils::CompactStr() : morla_utils::CompactStr(list[0].text);
        }
        case SymbolKind::Modified: {
            const ModifiedSymbol& m = s.modified_record();
            for (std::size_t i = 0; i < list_size(m); ++i) {
                VariantView v = variant_at(m, i);
                // The modifiers are compared as one string, so their order counts: a selection of
                // "b.a" does not find a variant written "a.b" and falls back to the first row.
                if (v.modifiers == m.modifiers.view()) return morla_utils::CompactStr(v.text);
            }
            return list_size(m) == 0 ? morla_utils::CompactStr()
                                     : morla_utils::CompactStr(variant_at(m, 0).text);
        }
    }
    return {};
}

// Only the current text is shown; the modifiers and the other variants do not appear.
morla_utils::CompactStr symbol_repr(const Symbol& s) {
    return morla_utils::CompactStr("symbol(" + repr::string_repr(symbol_get(s).view()) + ")");
}

}  // namespace morla_library::foundations::symbol
