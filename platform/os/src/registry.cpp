/*
 * Keeps a registry-like tree of keys and typed values in memory, with a line-based text form that
 * can be saved to a file. Paths are split and checked before the lock is taken; reads then look
 * the key up, while changes go through mutate, which runs them, formats the whole tree and hands
 * the text to persist if it differs from the last stored text. A failed store is undone by parsing
 * that last text again, so the formatter and the parser must stay exact counterparts. Lookups use
 * case-folded names, but the spelling first given is kept for display and storage.
 */
#include "platform_os/registry.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include <unicode/uchar.h>

#include "dorvex_engine/intake/launch.hpp"
#include "dorvex_engine/save/atomic.hpp"
#include "morla_utils/utf8.hpp"

namespace platform_os::registry {

namespace {

using morla_utils::err;

RegistryError invalid() { return RegistryError::of(ERROR_INVALID_PARAMETER); }

// The limit counts bytes, not characters, so a name of two-byte letters reaches it with half as
// many.
bool valid_name(std::string_view name, std::size_t max) {
    return name.size() <= max && morla_utils::utf8::is_valid(name);
}

// The parts of a path: none for the root; an empty, overlong or
// NUL-holding part refuses it.
std::optional<std::vector<std::string_view>> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    // The root must return here, since the loop below would refuse its empty part.
    if (path.empty()) return parts;
    for (std::size_t at = 0;;) {
        const std::size_t slash = std::min(path.find('\\', at), path.size());
        const std::string_view part = path.substr(at, slash - at);
        // Empty parts cover a leading, trailing or doubled backslash: "A\" gives "A" and then an
        // empty part at the end, so the path is refused.
        if (part.empty() || !valid_name(part, MAX_KEY_NAME) || part.find('\0') != std::string_view::npos)
            return std::nullopt;
        parts.push_back(part);
        if (parts.size() > MAX_DEPTH) return std::nullopt;
        if (slash == path.size()) break;
        at = slash + 1;
    }
    return parts;
}

// Gives the key under which injected failures are stored. Parts are never empty and hold no
// backslash, so the joined form is unambiguous and the test for an empty `out` marks just the
// first part.
std::string folded_path(const std::vector<std::string_view>& parts) {
    std::string out;
    for (const std::string_view p : parts) {
        if (!out.empty()) out += '\\';
        out += fold_name(p);
    }
    return out;
}

// Walks down one folded name at a time and creates nothing. No parts gives the root itself. The
// pointer belongs to the tree and is good until that key is removed or the root replaced, so
// callers use it under the lock.
Key* find_key(Key& root, const std::vector<std::string_view>& parts) {
    Key* key = &root;
    for (const std::string_view p : parts) {
        const auto it = key->sub_keys.find(fold_name(p));
        if (it == key->sub_keys.end()) return nullptr;
        key = it->second.get();
    }
    return key;
}

// The key, made with its missing parents; `created` tells whether it was new.
Key& make_key(Key& root, const std::vector<std::string_view>& parts, bool& created) {
    created = false;
    Key* key = &root;
    for (const std::string_view p : parts) {
        // The lookup itself adds an empty slot when the name is missing, so a null pointer means a
        // new key. An existing key keeps its stored spelling even if the path writes it in another
        // case.
        auto& slot = key->sub_keys[fold_name(p)];
        if (!slot) {
            slot = std::make_unique<Key>();
            slot->name = std::string(p);
            // Once one part is missing, the parts below it are missing too, so the flag is set
            // exactly when the last key of the path is new.
            created = true;
        }
        key = slot.get();
    }
    return *key;
}

// --- the file form ---

void escape_into(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Tabs and line ends separate fields and lines, so they can't appear raw: a tab is written
        // as "%09". The percent sign is escaped as well, as "%25", or a literal "%09" in a name
        // would read back as a tab. Bytes from 0x80 up pass unchanged, which keeps UTF-8 text
        // readable.
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
}

// Takes upper-case digits alone, as escape_into writes no others; "%0a" is therefore malformed.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text of an escaped field; none for a malformed escape, a raw control
// character, an escape the writer would not have made or text that isn't UTF-8.
std::optional<std::string> unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        if (c < 0x20 || c == 0x7F) return std::nullopt;
        if (c != '%') {
            out += field[i];
            continue;
        }
        // Both digits must lie inside the field: "%0" at the end has size 2, and 0 + 2 is not
        // below 2.
        if (i + 2 >= field.size()) return std::nullopt;
        const int hi = hex_digit(field[i + 1]);
        const int lo = hex_digit(field[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const auto byte = static_cast<unsigned char>(hi * 16 + lo);
        // Refuses escapes of ordinary characters, such as "%41" for "A", so that a text has one
        // escaped form.
        if (!(byte < 0x20 || byte == 0x7F || byte == '%')) return std::nullopt;
        out += static_cast<char>(byte);
        i += 2;
    }
    // Checked on the decoded text, since this is what ends up as a name or value.
    if (!morla_utils::utf8::is_valid(out)) return std::nullopt;
    return out;
}

std::string_view type_word(ValueType type) {
    switch (type) {
        case ValueType::String:
            return "sz";
        case ValueType::ExpandString:
            return "expand_sz";
        case ValueType::Dword:
            break;
    }
    return "dword";
}

// Writes the values in stored order, one line each: type word, space, name, tab, data. An unnamed
// value has the tab right after the space.
void format_values(std::string& out, const Key& key) {
    for (const Value& v : key.values) {
        out += type_word(v.type);
        out += ' ';
        escape_into(out, v.name);
        out += '\t';
        if (v.type == ValueType::Dword)
            out += std::to_string(v.dword);
        else
            escape_into(out, v.text);
        out += '\n';
    }
}

// Writes each key ahead of its children, the order parse_registry_file insists on. `path` is one
// buffer shared by the whole recursion: a sub-key's name is appended, and the resize to `base`
// takes it off again before the next sibling. The root has no line of its own.
void format_key(std::string& out, const Key& key, std::string& path) {
    const std::size_t base = path.size();
    for (const auto& [folded, sub] : key.sub_keys) {
        if (base != 0) path += '\\';
        path += sub->name;
        out += "key ";
        escape_into(out, path);
        out += '\n';
        format_values(out, *sub);
        format_key(out, *sub, path);
        path.resize(base);
    }
}

std::optional<std::uint32_t> parse_dword(std::string_view text) {
    // Ten digits are enough for 4294967295. A leading zero is refused, so "0" is fine and "007" is
    // not, which leaves one spelling for each number.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint32_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Catches overflow, as with 4294967296, and signs or trailing characters that from_chars would
    // otherwise leave unread.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

RegistryError corrupt(std::size_t line, std::string_view what) {
    RegistryError e = RegistryError::of(ERROR_BADDB);
    e.message += " (line " + std::to_string(line) + ": " + std::string(what) + ")";
    return e;
}

}  // namespace

std::string system_message(std::uint32_t code) {
    switch (code) {
        case 0:
            return "The operation completed successfully.";
        case ERROR_FILE_NOT_FOUND:
            return "The system cannot find the file specified.";
        case ERROR_ACCESS_DENIED:
            return "Access is denied.";
        case ERROR_OUTOFMEMORY:
            return "Not enough memory resources are available to complete this operation.";
        case ERROR_WRITE_FAULT:
            return "The system cannot write to the specified device.";
        case ERROR_INVALID_PARAMETER:
            return "The parameter is incorrect.";
        case ERROR_BADDB:
            return "The configuration registry database is corrupt.";
        case ERROR_NOT_ENOUGH_QUOTA:
            return "Not enough quota is available to process this command.";
        default:
            break;
    }
    return "Unknown error " + std::to_string(code) + ".";
}

// `value_at` maps a folded name to an index in `values`. The pointer returned goes stale once a
// value is added to or deleted from this key.
const Value* Key::find_value(std::string_view name) const {
    const auto it = value_at.find(fold_name(name));
    return it == value_at.end() ? nullptr : &values[it->second];
}

void Key::set_value(Value value) {
    // The size before the push is the index the new value will get. If the name is already there,
    // try_emplace leaves its index alone and the old place is reused.
    const auto [it, added] = value_at.try_emplace(fold_name(value.name), values.size());
    if (added) {
        values.push_back(std::move(value));
        return;
    }
    // An overwrite keeps the first spelling and the position: setting "ICON" over "Icon" changes
    // the type and data, but the value is still listed as "Icon".
    value.name = std::move(values[it->second].name);
    values[it->second] = std::move(value);
}

void Key::delete_value(std::string_view name) {
    const auto it = value_at.find(fold_name(name));
    if (it == value_at.end()) return;
    // Copied out first, because erasing the map entry makes the iterator invalid.
    const std::size_t at = it->second;
    value_at.erase(it);
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
    // Values behind the deleted one have moved down by one. Deleting index 1 of three leaves 0
    // alone and turns 2 into 1; without this, later lookups would hit the wrong value or run past
    // the end.
    for (auto& [folded, place] : value_at)
        if (place > at) --place;
}

RegistryError RegistryError::of(std::uint32_t code) { return RegistryError{code, system_message(code)}; }

// Folds to upper case independently of the user's locale, so the same name gives the same map key
// on each machine. The mapping is one character to one: "ß" stays as it is and doesn't become
// "SS".
std::string fold_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b < 0x80) {
            out += (b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t len = 1;
        const char32_t c = morla_utils::utf8::decode(name, i, len);
        // A length of zero would leave `i` in place and the loop would never end.
        if (len == 0) len = 1;
        morla_utils::utf8::append(out, static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))));
        i += len;
    }
    return out;
}

std::string format_registry_file(const Key& root) {
    std::string out(FILE_HEADER);
    out += '\n';
    format_values(out, root);
    std::string path;
    format_key(out, root, path);
    return out;
}

// Reads the strict form that format_registry_file writes, and gives up at the first line that
// departs from it. The tree is returned only when complete, so a caller never gets part of one.
// Value lines belong to the latest key line, or to the root while none has come.
Result<std::unique_ptr<Key>> parse_registry_file(std::string_view text) {
    if (text.size() > FILE_LIMIT) return err(corrupt(0, "over " + std::to_string(FILE_LIMIT) + " bytes"));
    auto root = std::make_unique<Key>();
    Key* current = root.get();
    std::size_t entries = 0;
    std::size_t line_no = 0;
    for (std::size_t at = 0; at < text.size();) {
        ++line_no;
        const std::size_t nl = text.find('\n', at);
        // The last line needs its line end too, so a file cut off in the middle of a line is
        // refused instead of losing data quietly.
        if (nl == std::string_view::npos) return err(corrupt(line_no, "no line end"));
        const std::string_view line = text.substr(at, nl - at);
        at = nl + 1;
        if (line_no == 1) {
            if (line != FILE_HEADER) return err(corrupt(line_no, "not a registry file"));
            continue;
        }
        // Key and value lines both count, the header doesn't. mutate counts the same way, so a
        // tree it stores is within the limit here.
        if (++entries > MAX_ENTRIES)
            return err(corrupt(line_no, "more than " + std::to_string(MAX_ENTRIES) + " entries"));
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return err(corrupt(line_no, "no field"));
        const std::string_view word = line.substr(0, space);
        const std::string_view rest = line.substr(space + 1);
        if (word == "key") {
            const std::optional<std::string> path = unescape(rest);
            if (!path) return err(corrupt(line_no, "bad text"));
            const auto parts = split_path(*path);
            if (!parts || parts->empty()) return err(corrupt(line_no, "bad key path"));
            std::vector<std::string_view> parent(parts->begin(), parts->end() - 1);
            // Looks the parent up without making it. With "key A\B" before "key A" the file is
            // refused, as the writer never produces that order.
            Key* up = find_key(*root, parent);
            if (!up) return err(corrupt(line_no, "key before its parent"));
            // Names are compared folded, so "key Abc" followed by "key ABC" is a repeat.
            auto& slot = up->sub_keys[fold_name(parts->back())];
            if (slot) return err(corrupt(line_no, "key listed twice"));
            slot = std::make_unique<Key>();
            slot->name = std::string(parts->back());
            current = slot.get();
            continue;
        }
        // An unknown word becomes a marker outside the three types, which the next check turns
        // into an error before it can reach a Value.
        const ValueType type = word == "sz"          ? ValueType::String
                               : word == "expand_sz" ? ValueType::ExpandString
                               : word == "dword"     ? ValueType::Dword
                                                     : static_cast<ValueType>(255);
        if (static_cast<int>(type) == 255) return err(corrupt(line_no, "unknown line"));
        // A tab inside a name is escaped, so the first raw one ends the name. A second raw tab
        // lands in the data, where unescape or parse_dword refuses it.
        const std::size_t tab = rest.find('\t');
        if (tab == std::string_view::npos) return err(corrupt(line_no, "no value"));
        Value v;
        v.type = type;
        std::optional<std::string> name = unescape(rest.substr(0, tab));
        // The limit applies to the decoded name, as it does in the setters; the escaped form may
        // be up to three times as long.
        if (!name || name->size() > MAX_VALUE_NAME) return err(corrupt(line_no, "bad value name"));
        v.name = std::move(*name);
        const std::string_view data = rest.substr(tab + 1);
        if (type == ValueType::Dword) {
            const auto d = parse_dword(data);
            if (!d) return err(corrupt(line_no, "bad number"));
            v.dword = *d;
        } else {
            std::optional<std::string> t = unescape(data);
            if (!t || t->size() > MAX_VALUE_TEXT) return err(corrupt(line_no, "bad text"));
            v.text = std::move(*t);
        }
        // Has to come before set_value, which would replace the earlier value without a word.
        if (current->find_value(v.name)) return err(corrupt(line_no, "value listed twice"));
        current->set_value(std::move(v));
    }
    // Text of no bytes never enters the loop. The header line alone is enough for a valid, empty
    // tree.
    if (line_no == 0) return err(corrupt(1, "not a registry file"));
    return root;
}

// --- the store in memory ---

MemoryRegistry::MemoryRegistry() : MemoryRegistry(std::make_unique<Key>(), false) {}
MemoryRegistry::MemoryRegistry(std::unique_ptr<Key> root) : MemoryRegistry(std::move(root), false) {}
MemoryRegistry::MemoryRegistry(std::unique_ptr<Key> root, bool persistent)
    : root_(std::move(root)), persistent_(persistent) {
    // Sets the starting point for mutate: the first change is compared with it, and goes back to
    // it if storing fails.
    if (persistent_) persisted_ = format_registry_file(*root_);
}
MemoryRegistry::~MemoryRegistry() = default;

// The memory store has nothing to write. FileRegistry supplies the version that does.
Result<void> MemoryRegistry::persist(const std::string&, std::size_t) { return morla_utils::ok; }

// Looks for an injected failure on exactly this path, not on its parents or children. The stored
// access is a set of bits, so a failure applies when it shares a bit with the access asked for.
// The caller holds the lock.
std::optional<RegistryError> MemoryRegistry::failure(const std::vector<std::string_view>& parts,
                                                     Access access) const {
    if (failures_.empty()) return std::nullopt;
    const auto it = failures_.find(folded_path(parts));
    if (it == failures_.end()) return std::nullopt;
    if ((static_cast<int>(it->second.first) & static_cast<int>(access)) == 0) return std::nullopt;
    return RegistryError::of(it->second.second);
}

// Deleting a tree touches each key below it, so an injected write failure anywhere inside stops
// the whole delete. Read failures don't count here.
std::optional<RegistryError> MemoryRegistry::failure_in_tree(
    const std::vector<std::string_view>& parts) const {
    if (failures_.empty()) return std::nullopt;
    const std::string folded = folded_path(parts);
    for (const auto& [path, f] : failures_) {
        if ((static_cast<int>(f.first) & static_cast<int>(Access::Write)) == 0) continue;
        // The backslash test keeps siblings apart: for "SOFT", the path "SOFT\X" is inside but
        // "SOFTWARE" is not. An empty folded path is the root, which holds everything.
        const bool inside =
            folded.empty() || path == folded ||
            (path.size() > folded.size() && path.starts_with(folded) && path[folded.size()] == '\\');
        if (inside) return RegistryError::of(f.second);
    }
    return std::nullopt;
}

// Runs a change under the lock; a persistent store writes the new text
// when the tree changed, and takes its old tree back when that fails.
template <class F>
auto MemoryRegistry::mutate(F&& f) {
    // Held over the change, the write and a possible rollback, so readers never see a tree that is
    // about to be taken back. The callbacks use helpers that take no lock themselves.
    std::lock_guard lock(mutex_);
    auto result = f();
    // The callbacks test for failures before they touch the tree, so an error here means that
    // nothing needs undoing.
    if (result.is_err() || !persistent_) return result;
    std::string text = format_registry_file(*root_);
    // Setting a value to what it already is, or deleting one that isn't there, costs no write.
    if (text == persisted_) return result;
    // Line ends inside names and texts are escaped, so counting them counts lines. A header, one
    // key and two values make 4 lines and 3 entries.
    const auto entries = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
    Result<void> stored = text.size() > FILE_LIMIT || entries > MAX_ENTRIES
                              ? Result<void>(err(RegistryError::of(ERROR_NOT_ENOUGH_QUOTA)))
                              : persist(text, entries);
    if (stored.is_err()) {
        // Rebuilds the tree from the last stored text, which replaces every Key object; no pointer
        // into the old tree may be kept past this point.
        auto back = parse_registry_file(persisted_);
        if (back.is_err()) morla_utils::panic("the registry's last text no longer reads back");
        root_ = std::move(back).value();
        // The callback may return a Result<bool> while persist returns a Result<void>, so the
        // error is moved into the callback's own result type.
        return decltype(result)(err(std::move(stored).error()));
    }
    // Updated after a successful store and not before, as the rollback relies on this text
    // matching what was last stored.
    persisted_ = std::move(text);
    return result;
}

// A path that can't be a key is an error; a well-formed path with no key gives false.
Result<bool> MemoryRegistry::key_exists(std::string_view path) {
    const auto parts = split_path(path);
    if (!parts) return err(invalid());
    std::lock_guard lock(mutex_);
    if (auto f = failure(*parts, Access::Read)) return err(*f);
    return find_key(*root_, *parts) != nullptr;
}

Result<std::vector<std::string>> MemoryRegistry::sub_keys(std::string_view path) {
    const auto parts = split_path(path);
    if (!parts) return err(invalid());
    std::lock_guard lock(mutex_);
    if (auto f = failure(*parts, Access::Read)) return err(*f);
    std::vector<std::string> names;
    // A missing key gives an empty list, the same answer as a key without sub-keys; key_exists
    // tells them apart. The names come back as spelled when made.
    if (const Key* key = find_key(*root_, *parts))
        for (const auto& [folded, sub] : key->sub_keys) names.push_back(sub->name);
    return names;
}

Result<std::vector<Value>> MemoryRegistry::values(std::string_view path) {
    const auto parts = split_path(path);
    if (!parts) return err(invalid());
    std::lock_guard lock(mutex_);
    if (auto f = failure(*parts, Access::Read)) return err(*f);
    if (const Key* key = find_key(*root_, *parts)) return key->values;
    return std::vector<Value>{};
}

// A missing key and a missing value both give an empty optional. The result holds a copy, so it
// stays good after the lock is released.
Result<std::optional<Value>> MemoryRegistry::value(std::string_view path, std::string_view name) {
    const auto parts = split_path(path);
    if (!parts || !valid_name(name, MAX_VALUE_NAME)) return err(invalid());
    std::lock_guard lock(mutex_);
    if (auto f = failure(*parts, Access::Read)) return err(*f);
    Key* key = find_key(*root_, *parts);
    if (!key) return std::optional<Value>();
    const Value* v = key->find_value(name);
    if (!v) return std::optional<Value>();
    return std::optional<Value>(*v);
}

Result<void> MemoryRegistry::set_string(std::string_view path, std::string_view name, std::string_view text,
                                        ValueType type) {
    const auto parts = split_path(path);
    // Numbers are refused here because the value is built with its number at 0; set_dword is the
    // way to store one.
    if (!parts || !valid_name(name, MAX_VALUE_NAME) || type == ValueType::Dword ||
        !valid_name(text, MAX_VALUE_TEXT))
        return err(invalid());
    return mutate([&]() -> Result<void> {
        if (auto f = failure(*parts, Access::Write)) return err(*f);
        bool created = false;
        make_key(*root_, *parts, created).set_value(Value{std::string(name), type, std::string(text), 0});
        return morla_utils::ok;
    });
}

Result<void> MemoryRegistry::set_dword(std::string_view path, std::string_view name, std::uint32_t value) {
    const auto parts = split_path(path);
    if (!parts || !valid_name(name, MAX_VALUE_NAME)) return err(invalid());
    return mutate([&]() -> Result<void> {
        if (auto f = failure(*parts, Access::Write)) return err(*f);
        bool created = false;
        make_key(*root_, *parts, created).set_value(Value{std::string(name), ValueType::Dword, {}, value});
        return morla_utils::ok;
    });
}

// Makes missing parents as well. The result is true if the key is new and false if it was already
// there, which isn't an error.
Result<bool> MemoryRegistry::create_key(std::string_view path) {
    const auto parts = split_path(path);
    if (!parts) return err(invalid());
    return mutate([&]() -> Result<bool> {
        if (auto f = failure(*parts, Access::Write)) return err(*f);
        bool created = false;
        make_key(*root_, *parts, created);
        return created;
    });
}

Result<void> MemoryRegistry::delete_value(std::string_view path, std::string_view name) {
    const auto parts = split_path(path);
    if (!parts || !valid_name(name, MAX_VALUE_NAME)) return err(invalid());
    return mutate([&]() -> Result<void> {
        if (auto f = failure(*parts, Access::Write)) return err(*f);
        // A key or value that isn't there counts as deleted, and the missing key isn't made.
        if (Key* key = find_key(*root_, *parts)) key->delete_value(name);
        return morla_utils::ok;
    });
}

Result<void> MemoryRegistry::delete_key_tree(std::string_view path) {
    const auto parts = split_path(path);
    if (!parts) return err(invalid());
    return mutate([&]() -> Result<void> {
        // Comes before the failure test, so deleting a tree that doesn't exist succeeds even where
        // a failure was injected for its path.
        Key* key = find_key(*root_, *parts);
        if (!key) return morla_utils::ok;
        if (auto f = failure_in_tree(*parts)) return err(*f);
        if (parts->empty()) {
            // The root has no parent to be erased from, so a fresh one takes its place, without
            // the old values too.
            root_ = std::make_unique<Key>();
            return morla_utils::ok;
        }
        // Can't be null, since the key itself was found through it. Erasing the slot frees the key
        // with everything below it.
        Key* parent = find_key(*root_, std::vector<std::string_view>(parts->begin(), parts->end() - 1));
        parent->sub_keys.erase(fold_name(parts->back()));
        return morla_utils::ok;
    });
}

void MemoryRegistry::inject_failure(std::string_view path, Access access, std::uint32_t code) {
    const auto parts = split_path(path);
    if (!parts) morla_utils::panic("an injected failure names a path that can't be a key");
    std::lock_guard lock(mutex_);
    // The key needn't exist yet. A second call for the same path, in whatever case, replaces the
    // first one's access and code.
    failures_[folded_path(*parts)] = {access, code};
}

void MemoryRegistry::clear_failures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

std::string MemoryRegistry::file_text() const {
    std::lock_guard lock(mutex_);
    return format_registry_file(*root_);
}

// --- the store in a file ---

FileRegistry::FileRegistry(std::filesystem::path file, std::unique_ptr<Key> root)
    : MemoryRegistry(std::move(root), true), file_(std::move(file)) {}

Result<std::unique_ptr<FileRegistry>> FileRegistry::open(std::filesystem::path file) {
    using dorvex_engine::intake::launch::CappedRead;
    const CappedRead read = dorvex_engine::intake::launch::read_regular_capped(file, FILE_LIMIT);
    std::unique_ptr<Key> root;
    switch (read.fault) {
        case CappedRead::Fault::Unreadable: {
            // A file that isn't there yet is an empty store. Opening doesn't create it; the first
            // change that alters the text does.
            if (read.error == std::errc::no_such_file_or_directory) {
                root = std::make_unique<Key>();
                break;
            }
            const bool denied = read.error == std::errc::permission_denied ||
                                read.error == std::errc::operation_not_permitted;
            RegistryError e = RegistryError::of(denied ? ERROR_ACCESS_DENIED : ERROR_BADDB);
            e.message += " (" + read.error.message() + ")";
            return err(std::move(e));
        }
        case CappedRead::Fault::TooLarge:
            return err(corrupt(0, "over " + std::to_string(FILE_LIMIT) + " bytes"));
        case CappedRead::Fault::None: {
            // Damaged content stops the opening with an error. Starting with an empty tree instead
            // would let the next change overwrite the file.
            auto parsed = parse_registry_file(read.bytes);
            if (parsed.is_err()) return err(std::move(parsed).error());
            root = std::move(parsed).value();
            break;
        }
    }
    return std::unique_ptr<FileRegistry>(new FileRegistry(std::move(file), std::move(root)));
}

// Called by mutate with the lock held. An error returned here makes mutate take the change back,
// so success may be reported only after the write went through.
Result<void> FileRegistry::persist(const std::string& text, std::size_t) {
    auto written = dorvex_engine::save::atomic::write_atomically(file_, text, false);
    if (written.is_ok()) return morla_utils::ok;
    const std::error_code ec = written.error();
    // A read-only file system counts as denied access; other causes, such as a full disk, become a
    // write fault. The system's own message is added in both cases.
    const bool denied = ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
                        ec == std::errc::read_only_file_system;
    RegistryError e = RegistryError::of(denied ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT);
    e.message += " (" + ec.message() + ")";
    return err(std::move(e));
}

}  // namespace platform_os::registry
