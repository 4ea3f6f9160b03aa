// Scopes, the scope stack and the name-lookup errors.
#include "morla_library/foundations/scope/scope.hpp"

#include <cstring>
#include <string>

#include "morla_library/foundations/func/func.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/scope/module.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/panic.hpp"

namespace morla_library::foundations::scope {

namespace {

using diag::concat;

// Below this many entries a linear scan beats hashing.
constexpr std::size_t kLinearLimit = 8;

// Filling the index and probing it both start from this hash, so an entry is found only while the
// two agree on it.
std::uint64_t name_hash(std::string_view name) noexcept {
    morla_utils::Hasher h(0, 0, false);
    h.write_str(name);
    return h.finish64();
}

}  // namespace

HintedString binding_deprecation_messages(const Deprecation& deprecation) {
    HintedString h{CompactStr(deprecation.message)};
    if (deprecation.until)
        h.push_hint(CompactStr(concat({"it will be removed in Morla ", *deprecation.until})));
    return h;
}

namespace {

// One counter per name class. A counter moves on when a binding of such a name may have appeared,
// gone or changed address, so a remembered lookup holds only while its counter is unchanged. Names
// share classes, so a bump may also drop lookups of unrelated names, which costs a new search but
// no wrong answer.
thread_local std::uint32_t t_class_epochs[kNameClasses] = {};

inline void bump(std::string_view name) noexcept { ++t_class_epochs[name_class(name)]; }

}  // namespace

// The array belongs to the calling thread; changes made to scopes on another thread do not show in
// it.
const std::uint32_t* name_class_epochs() noexcept { return t_class_epochs; }

void Scope::bump_all() const noexcept {
    for (const Entry& e : entries_) bump(e.name.view());
}

// Takes over the entries without touching the epochs, so the caller must bump whatever names the
// move affects. The old entries of this scope are dropped unannounced. The source ends up empty
// but keeps its category.
void Scope::take_quiet(Scope& from) noexcept {
    entries_ = std::move(from.entries_);
    index_ = std::move(from.index_);
    category_ = from.category_;
    from.entries_.clear();
    from.index_.clear();
}

Scope::Scope(const Scope& o) : entries_(o.entries_), index_(o.index_), category_(o.category_) { bump_all(); }

Scope::Scope(Scope&& o) noexcept
    : entries_(std::move(o.entries_)), index_(std::move(o.index_)), category_(o.category_) {
    // The source must end up with neither entries nor index: a leftover index would point at
    // entries that are gone.
    o.entries_.clear();
    o.index_.clear();
    bump_all();
}

Scope& Scope::operator=(const Scope& o) {
    if (this != &o) {
        // Two rounds are needed: this one for the names about to vanish, the one after the copy
        // for the names that arrive.
        bump_all();
        entries_ = o.entries_;
        index_ = o.index_;
        category_ = o.category_;
        bump_all();
    }
    return *this;
}

Scope& Scope::operator=(Scope&& o) noexcept {
    if (this != &o) {
        bump_all();
        take_quiet(o);
        bump_all();
    }
    return *this;
}

// A scope emptied by a move has no entries left, so destroying it bumps nothing.
Scope::~Scope() { bump_all(); }

namespace {

// Position of `name` + 1, or 0. Inlined into the lookups: a miss in a small
// scope is a few compares, not a call.
// The hashed path stays out of line, so that the short scan carries no
// register spills for the hash.
[[gnu::noinline]] std::size_t find_hashed(const Scope::Entry* entries,
                                          const std::vector<std::uint32_t>& index,
                                          std::string_view name) noexcept {
    const std::size_t mask = index.size() - 1;
    // Linear probing that wraps through the mask, which needs a power-of-two table. It ends
    // because bind_new keeps the table at most half full, so a 0 slot is always reached on a miss.
    for (std::size_t slot = name_hash(name) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t at = index[slot];
        if (at == 0 || same_name(entries[at - 1].name, name)) return at;
    }
}

inline std::size_t find_entry(const Scope::Entry* entries, std::size_t count,
                              const std::vector<std::uint32_t>& index, std::string_view name) noexcept {
    // An empty index means the scope is still small, not that it has no entries.
    if (!index.empty()) return find_hashed(entries, index, name);
    for (std::size_t i = 0; i < count; ++i) {
        if (same_name(entries[i].name, name)) return i + 1;
    }
    return 0;
}

}  // namespace

std::optional<std::size_t> Scope::find(std::string_view name) const noexcept {
    const std::size_t at = find_entry(entries_.data(), entries_.size(), index_, name);
    if (at == 0) return std::nullopt;
    return at - 1;
}

// Slots store the entry position plus one, since 0 marks a free slot. No check for an equal name
// is made here.
void Scope::index_insert(std::size_t entry) {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = name_hash(entries_[entry].name.view()) & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<std::uint32_t>(entry + 1);
}

// Sizes the table to the first power of two, from 16 up, that holds twice the entries. The first
// build comes at 9 entries: 16 is less than 18, so it gets 32 slots. Those last through 16
// entries; the 17th needs 34 and brings a rebuild with 64.
void Scope::rebuild_index() {
    std::size_t cap = 16;
    while (cap < entries_.size() * 2) cap *= 2;
    index_.assign(cap, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) index_insert(i);
}

void Scope::reserve(std::size_t n) {
    if (n <= entries_.capacity()) return;
    // Bindings move with the storage.
    bump_all();
    entries_.reserve(n);
}

Binding& Scope::bind(CompactStr name, Binding binding) {
    if (std::optional<std::size_t> at = find(name.view())) {
        // The binding is replaced where it stands, so its address and its place in the order stay
        // the same and no epoch has to move.
        entries_[*at].binding = std::move(binding);
        return entries_[*at].binding;
    }
    return bind_new(std::move(name), std::move(binding));
}

// The name must not be bound yet, as no search is made. A second entry of the same name would sit
// behind the first, which is the one lookups return. The returned reference lasts until the
// storage next moves.
Binding& Scope::bind_new(CompactStr name, Binding binding) {
    // Positions plus one must fit the 32-bit index slots without wrapping round to the free mark.
    if (entries_.size() >= 0xFFFFFFFEu) morla_utils::panic("too many bindings in one scope");
    // Bindings of other names move when the storage grows.
    if (entries_.size() == entries_.capacity()) bump_all();
    // A new name can turn a remembered miss into a hit or shadow an outer binding, so its class is
    // bumped even when nothing moves. This must precede the push, which moves the name away.
    bump(name.view());
    entries_.push_back(Entry{std::move(name), std::move(binding)});
    const std::size_t n = entries_.size();
    if (n > kLinearLimit) {
        if (index_.empty() || n * 2 > index_.size()) {
            rebuild_index();
        } else {
            index_insert(n - 1);
        }
    }
    return entries_.back().binding;
}

void Scope::clear() noexcept {
    bump_all();
    entries_.clear();
    index_.clear();
    category_ = Category::None;
}

// Names, entries and index stay as they are, so lookups still succeed and find an empty value.
void Scope::drop_values() noexcept {
    for (Entry& e : entries_) e.binding.value = Value();
}

void Scope::swap_empty(Scope& other) noexcept {
    // With both sides empty the swap trades only spare storage and categories, so there is no name
    // to bump.
    if (!empty() || !other.empty()) morla_utils::panic("storage swapped under bindings");
    swap_unreached(other);
}

// Neither checks nor bumps: it is for scopes whose bindings no remembered lookup refers to.
void Scope::swap_unreached(Scope& other) noexcept {
    entries_.swap(other.entries_);
    index_.swap(other.index_);
    std::swap(category_, other.category_);
}

void Scope::define_value(std::string_view name, Value value) {
    // Whatever is defined this way has no source position and carries the category the scope has
    // at that moment, so the category must be set first.
    bind(CompactStr(name), Binding(std::move(value), morla_syntax::span::span_detached(), category_));
}

void Scope::define_func(std::string_view name, func::Func func) {
    define_value(name, Value::from_func(std::move(func)));
}

void Scope::define_native(const native::NativeFuncRecord& record) {
    define_func(record.name, func::Func::native(record));
}

void Scope::define_type(std::string_view name, const ty::TypeRecord& record) {
    define_value(name, Value::from_type_record(record));
}

const Binding* Scope::get(std::string_view name) const noexcept {
    const std::size_t at = find_entry(entries_.data(), entries_.size(), index_, name);
    return at ? &entries_[at - 1].binding : nullptr;
}

Binding* Scope::get_mut(std::string_view name) noexcept {
    const std::size_t at = find_entry(entries_.data(), entries_.size(), index_, name);
    return at ? &entries_[at - 1].binding : nullptr;
}

// ---- the stack --------------------------------------------------------------

// Entering and leaving keep every remaining binding in its place in the
// lookup order and in memory, so only the names of a left scope are bumped.
void Scopes::enter() {
    // The current scope becomes the innermost pushed one, and top is left empty with its category
    // unchanged.
    scopes.emplace_back();
    scopes.back().take_quiet(top);
}

void Scopes::exit() {
    if (scopes.empty()) morla_utils::panic("no pushed scope");
    // Bumped before the entries are replaced, while the names are still known; leaving may also
    // uncover outer bindings of the same names.
    top.bump_all();
    top.take_quiet(scopes.back());
    scopes.pop_back();
}

// Searches from the innermost scope outwards, so the nearest binding shadows the others. The base
// is not consulted.
const Binding* Scopes::find_local(std::string_view name) const noexcept {
    if (const Binding* b = top.get(name)) return b;
    for (std::size_t i = scopes.size(); i-- > 0;) {
        if (const Binding* b = scopes[i].get(name)) return b;
    }
    return nullptr;
}

HintedResult<const Binding*> Scopes::get(std::string_view name) const {
    if (const Binding* b = find_local(name)) return b;
    if (!base) return morla_utils::err(unknown_variable(name));
    if (base->global) {
        if (const Binding* b = base->global->get(name)) return b;
    }
    // Comes last, so a local or global binding named std wins over the built-in one.
    if (name == "std" && base->std_binding) return base->std_binding;
    return morla_utils::err(unknown_variable(name));
}

HintedResult<const Binding*> Scopes::get_in_math(std::string_view name) const {
    if (const Binding* b = find_local(name)) return b;
    if (!base) return morla_utils::err(unknown_variable_math(name, false));
    if (base->math) {
        if (const Binding* b = base->math->get(name)) return b;
    }
    if (name == "std" && base->std_binding) return base->std_binding;
    // The global scope is asked only to choose the hints; a name found there is still an error in
    // math.
    const bool in_global = base->global && base->global->contains(name);
    return morla_utils::err(unknown_variable_math(name, in_global));
}

HintedResult<Binding*> Scopes::get_mut(std::string_view name) {
    if (Binding* b = top.get_mut(name)) return b;
    for (std::size_t i = scopes.size(); i-- > 0;) {
        if (Binding* b = scopes[i].get_mut(name)) return b;
    }
    // Reached only when no local binding exists, so a local that shadows a global name stays
    // mutable. Base bindings are never handed out for writing.
    if (base && base->global && base->global->contains(name))
        return morla_utils::err(cannot_mutate_constant(name));
    if (name == "std") return morla_utils::err(cannot_mutate_constant(name));
    return morla_utils::err(unknown_variable(name));
}

// True only for a name that is in the global base and is also bound locally, that is, a shadowed
// one; a purely local name gives false.
bool Scopes::lookup(std::string_view name) const {
    if (!base || !base->global || !base->global->contains(name)) return false;
    return find_local(name) != nullptr;
}

// Gives a pointer to the scope itself, not a copy, and null for kinds without one.
const Scope* value_scope(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Module:
            return &value.as_module().scope();
        case ValueKind::Type:
            return &ty::type_scope(value.as_type_record());
        case ValueKind::Func:
            return value.as_func().scope();
        default:
            return nullptr;
    }
}

// ---- errors -----------------------------------------------------------------

HintedString unknown_variable(std::string_view name) {
    HintedString h{CompactStr(concat({"unknown variable: ", name}))};
    std::size_t minus = 0;
    for (char c : name) minus += c == '-';
    // A hyphen can be part of a name, so a subtraction without spaces arrives here whole: `a-b-c`
    // has two, giving the hint `a - b - c` and the plural "signs".
    if (minus > 0) {
        std::string spaced;
        for (char c : name) {
            if (c == '-') {
                spaced += " - ";
            } else {
                spaced += c;
            }
        }
        h.push_hint(
            CompactStr(concat({"if you meant to use subtraction, try adding spaces around the minus sign",
                               minus >= 2 ? "s" : "", ": `", spaced, "`"})));
    }
    return h;
}

namespace {

// Length of the UTF-8 sequence that starts with `lead`.
std::size_t utf8_len(unsigned char lead) noexcept {
    // The high bits of the lead byte give the length: 0xC3 shifted right by 5 is 6, so two bytes.
    // A stray continuation byte counts as 1, so the caller's loop still advances.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

}  // namespace

HintedString unknown_variable_math(std::string_view name, bool in_global) {
    HintedString h{CompactStr(concat({"unknown variable: ", name}))};
    // Literals are checked first, and each case returns with its own hints, so the advice on
    // spacing letters is left for names known nowhere.
    if (name == "none" || name == "auto" || name == "true" || name == "false") {
        h.push_hint(CompactStr(
            concat({"if you meant to use a literal, try adding a hash before it: `#", name, "`"})));
        return h;
    }
    if (in_global) {
        h.push_hint(CompactStr(
            concat({"`", name, "` is not available directly in math, but is in the standard library"})));
        h.push_hint(
            CompactStr(concat({"to access `", name, "` in code mode you can add a hash: `#", name, "`"})));
        h.push_hint(CompactStr(
            concat({"or access `", name, "` in math mode by using the `std` module: `std.", name, "`"})));
        return h;
    }
    std::string spaced;
    for (std::size_t i = 0; i < name.size();) {
        // Cut to the bytes that remain, so a truncated last character cannot run past the end.
        // Whole characters are kept together: `abc` becomes `a b c`.
        std::size_t n = std::min(utf8_len(static_cast<unsigned char>(name[i])), name.size() - i);
        if (!spaced.empty()) spaced += ' ';
        spaced.append(name.substr(i, n));
        i += n;
    }
    h.push_hint(CompactStr(
        concat({"if you meant to display multiple letters as is, try adding spaces between each letter: `",
                spaced, "`"})));
    h.push_hint(CompactStr(
        concat({"or if you meant to display this as text, try placing it in quotes: `\"", name, "\"`"})));
    return h;
}

HintedString cannot_mutate_constant(std::string_view name) {
    return HintedString(CompactStr(concat({"cannot mutate a constant: ", name})));
}

CompactStr missing_field(const ty::TypeRecord& type, std::string_view field) {
    // For a long_name of `integer` and the field `x` this reads: integer does not contain field
    // "x".
    return CompactStr(concat({type.long_name, " does not contain field \"", field, "\""}));
}

CompactStr no_fields_on_type(const ty::TypeRecord& type) {
    return CompactStr(concat({"cannot access fields on type ", type.long_name}));
}

}  // namespace morla_library::foundations::scope
