// Entity declarations of the internal subset and the limits on their
// expansion. Only measures: the parser is given the text unchanged and
// expands the entities itself.
#include "formats/xml/entities.hpp"

#include <algorithm>
#include <limits>

#include "dorvex_emit/formats/xml.hpp"

namespace dorvex_emit::formats::xml::entities {

namespace {

// Counts every recorded declaration, repeated names included. Each limit is itself allowed; only
// going past it fails.
constexpr std::size_t kMaxDeclarations = 1024;
// The number of '<' allowed in the value of a single entity, not in all of them together.
constexpr std::size_t kMaxMarkupInValue = 512;
// In bytes, and used twice: for the text of one entity with its references expanded, and for the
// sum over all references after the DTD.
constexpr std::uint64_t kMaxExpansion = 1'048'576;
constexpr std::size_t kMaxNesting = 64;
constexpr std::size_t kMaxReferences = 200'000;
constexpr std::uint8_t kEntitiesTooLarge = 5;
constexpr std::uint8_t kTooDeep = 6;
constexpr std::uint8_t kTooComplex = 8;

constexpr std::size_t npos = std::string_view::npos;

bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_quote(char c) { return c == '"' || c == '\''; }

std::size_t skip_space(std::string_view s, std::size_t i) {
    while (i < s.size() && xml_space(s[i])) ++i;
    return i;
}

// Just after the first `term` found from `from`, or npos.
std::size_t after(std::string_view s, std::string_view term, std::size_t from) {
    const std::size_t at = s.find(term, from);
    return at == npos ? npos : at + term.size();
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // Compared before adding, because an unsigned sum would wrap round to a small number and pass
    // the limits.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

// An entity declaration from just after "<!ENTITY": where the subset goes
// on, or npos when the declaration can't be read to its end.
std::size_t read_entity(std::string_view s, std::size_t i, std::vector<EntityDecl>& out) {
    i = skip_space(s, i);
    if (i < s.size() && s[i] == '%') i = skip_space(s, i + 1);
    const std::size_t name_start = i;
    while (i < s.size() && !xml_space(s[i]) && !is_quote(s[i]) && s[i] != '>') ++i;
    const std::string_view name = s.substr(name_start, i - name_start);
    i = skip_space(s, i);
    std::optional<std::string_view> value;
    // Only a quote straight after the name opens a value. In `<!ENTITY a SYSTEM "x">` a word comes
    // first, so nothing is recorded, but the declaration is still read to its end.
    if (i < s.size() && is_quote(s[i])) {
        const std::size_t close = s.find(s[i], i + 1);
        if (close == npos) return npos;
        value = s.substr(i + 1, close - i - 1);
        i = close + 1;
    }
    // The rest up to the closing '>', passing over quoted stretches.
    for (;;) {
        if (i >= s.size()) return npos;
        // A '>' inside quotes doesn't end the declaration, and a quoted stretch closes only with
        // the character that opened it.
        if (is_quote(s[i])) {
            const std::size_t close = s.find(s[i], i + 1);
            if (close == npos) return npos;
            i = close + 1;
            continue;
        }
        if (s[i] == '>') break;
        ++i;
    }
    if (value) out.push_back(EntityDecl{std::string(name), std::string(*value)});
    return i + 1;
}

}  // namespace

// Gives the names of references one by one and skips character references. In "a & b &lt; &#38;"
// the first '&' meets another before any ';' and is dropped, then "lt" is returned, and the next
// call passes over "#38" and ends with nullopt.
std::optional<std::string_view> EntityRefs::next() {
    while (pos_ < text_.size()) {
        const std::size_t amp = text_.find('&', pos_);
        if (amp == npos) break;
        // A '<' also ends an attempt, so a name can't reach across markup. With none of the three
        // characters left, no further reference can be complete.
        const std::size_t stop = text_.find_first_of("&;<", amp + 1);
        if (stop == npos) break;
        // A '&' met on the way starts the next attempt.
        pos_ = text_[stop] == '&' ? stop : stop + 1;
        if (text_[stop] != ';') continue;
        const std::string_view name = text_.substr(amp + 1, stop - amp - 1);
        if (!name.empty() && name[0] != '#') return name;
    }
    pos_ = text_.size();
    return std::nullopt;
}

std::optional<DtdScan> scan_dtd(std::string_view s) {
    // The byte order mark is stepped over, not cut off: start and end remain offsets into the
    // whole text.
    std::size_t i = s.size() > 2 && s.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // The prolog: processing instructions, comments and white space.
    for (;;) {
        i = skip_space(s, i);
        const std::string_view here = s.substr(i);
        if (here.size() < 2) return std::nullopt;
        if (here.starts_with("<?")) {
            i = after(s, "?>", i);
            if (i == npos) return std::nullopt;
            continue;
        }
        if (here.size() < 4) return std::nullopt;
        if (here.starts_with("<!--")) {
            i = after(s, "-->", i);
            if (i == npos) return std::nullopt;
            continue;
        }
        if (here.starts_with("<!DOCTYPE")) break;
        // Anything else ahead of a DOCTYPE, such as the root element, means there is no DTD to
        // read.
        return std::nullopt;
    }
    DtdScan out;
    out.start = i;
    // The head, up to its '>' or the '[' of the internal subset.
    char quote = 0;
    // 9 is the length of "<!DOCTYPE". Quotes are followed so that a '>' or '[' within a quoted
    // identifier isn't taken for the end of the head.
    for (i += 9;; ++i) {
        if (i >= s.size()) return std::nullopt;
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (is_quote(c)) {
            quote = c;
        } else if (c == '>') {
            // No internal subset: the entity list stays empty, and xml_entities stops there with
            // an empty outcome.
            out.end = i + 1;
            return out;
        } else if (c == '[') {
            ++i;
            break;
        }
    }
    // The internal subset.
    for (;;) {
        i = skip_space(s, i);
        if (i >= s.size()) return std::nullopt;
        const std::string_view here = s.substr(i);
        // Entity declarations and comments begin with "<!" too, so they have to be tested before
        // the branch for other declarations.
        if (here.starts_with("<!ENTITY")) {
            i = read_entity(s, i + 8, out.entities);
        } else if (here.starts_with("<!--")) {
            i = after(s, "-->", i);
        } else if (here.starts_with("<?")) {
            i = after(s, "?>", i);
        } else if (here[0] == ']') {
            const std::size_t gt = s.find('>', i + 1);
            if (gt == npos) return std::nullopt;
            out.end = gt + 1;
            return out;
        } else if (here.starts_with("<!")) {
            i = after(s, ">", i);
        } else {
            return std::nullopt;
        }
        // One test for the branches above that move on: each leaves npos in `i` when its construct
        // has no end.
        if (i == npos) return std::nullopt;
    }
}

// Measures depth first, without building any text. With a = "xy" and b = "&a;&a;!", b starts at 7
// bytes, and each reference adds 2 and takes off the 3 of "&a;", which leaves 5 for "xyxy!". A
// cycle, too deep a nesting, an unknown name or too long a result gives nullopt.
std::optional<std::uint64_t> expanded_len(std::string_view name, const EntityTable& table, LengthMemo& memo,
                                          std::vector<std::string_view>& stack) {
    // Each entity is measured once. Without the memo, a chain in which every entity names the next
    // one twice would double the work at each step.
    if (const auto m = memo.find(name); m != memo.end()) return m->second;
    // `stack` holds the names on the path to this entity, so meeting one again means that it
    // contains itself. Each exit after the push below must pop, or a later entity would be taken
    // for part of a cycle.
    if (std::find(stack.begin(), stack.end(), name) != stack.end()) return std::nullopt;
    if (stack.size() > kMaxNesting) return std::nullopt;
    const auto entry = table.find(name);
    if (entry == table.end()) return std::nullopt;
    stack.push_back(name);
    std::uint64_t length = entry->second.size();
    for (auto refs = entity_refs(entry->second); const auto ref = refs.next();) {
        // Undeclared names, such as the predefined "lt", keep their written length.
        if (!table.contains(*ref)) continue;
        const auto inner = expanded_len(*ref, table, memo, stack);
        if (!inner) {
            stack.pop_back();
            return std::nullopt;
        }
        length = saturating_add(length, *inner);
        // The name with its '&' and ';', which the expansion replaces.
        const std::uint64_t written = ref->size() + 2;
        length = length > written ? length - written : 0;
        if (length > kMaxExpansion) {
            stack.pop_back();
            return std::nullopt;
        }
    }
    stack.pop_back();
    memo.emplace(name, length);
    return length;
}

ScanOutcome xml_entities(std::string_view text) {
    const std::optional<DtdScan> dtd = scan_dtd(text);
    if (!dtd || dtd->entities.empty()) return {};
    auto fail = [&](std::uint8_t code) { return ScanOutcome{dtd->start, code}; };
    if (dtd->entities.size() > kMaxDeclarations) return fail(kTooComplex);
    EntityTable table;
    table.reserve(dtd->entities.size());
    std::vector<const EntityDecl*> kept;  // in declaration order
    for (const EntityDecl& d : dtd->entities) {
        // emplace leaves an existing entry alone, so the first declaration of a name counts, as
        // XML has it. The pointers in `kept` stay valid because dtd->entities isn't changed any
        // more.
        if (table.emplace(d.name, d.value).second) kept.push_back(&d);
    }
    for (const EntityDecl* d : kept) {
        if (static_cast<std::size_t>(std::count(d->value.begin(), d->value.end(), '<')) > kMaxMarkupInValue)
            return fail(kTooDeep);
    }
    LengthMemo memo;
    std::vector<std::string_view> stack;
    for (const EntityDecl* d : kept) {
        // Cycles, nesting and length share this code, since expanded_len doesn't tell them apart.
        // Once the loop is through, the memo has the length of every kept entity, which the sum
        // below needs.
        if (!expanded_len(d->name, table, memo, stack)) return fail(kEntitiesTooLarge);
    }
    std::size_t count = 0;
    std::uint64_t total = 0;
    // Starts after the DTD, because references within entity values are already part of the
    // measured lengths.
    for (auto refs = entity_refs(text.substr(dtd->end)); const auto ref = refs.next();) {
        // References to undeclared names count here too, though they add nothing to the sum.
        if (++count > kMaxReferences) return fail(kTooComplex);
        if (const auto m = memo.find(*ref); m != memo.end()) total = saturating_add(total, m->second);
        // Tested at each reference, so the scan ends as soon as the sum is too large: an entity of
        // 1024 bytes may be used 1024 times, and the next use fails.
        if (total > kMaxExpansion) return fail(kEntitiesTooLarge);
    }
    return {};
}

}  // namespace dorvex_emit::formats::xml::entities
