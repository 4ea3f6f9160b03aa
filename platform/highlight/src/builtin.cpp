// The built-in syntax set: definitions converted at build time and embedded
// as one blob: a text index, then each definition's file compressed on its
// own, so that only the definitions in use are ever unpacked and read.
#include "builtin.hpp"

#include <charconv>
#include <string>
#include <unordered_map>

#include <zlib.h>

#include "platform_highlight/syntax.hpp"
#include "rules.hpp"
#include "syntax_file.hpp"

extern "C" const unsigned char dorvex_builtin_syntaxes[];
extern "C" const unsigned char dorvex_builtin_syntaxes_end[];

namespace platform_highlight {

namespace {

constexpr std::string_view kMagic = "DVXSYN1\n";

struct Entry {
    std::string_view kind, name, scope, extensions, hidden;
    std::size_t offset = 0, packed = 0, size = 0;
};

std::string_view blob() noexcept {
    return std::string_view(reinterpret_cast<const char*>(dorvex_builtin_syntaxes),
                            static_cast<std::size_t>(dorvex_builtin_syntaxes_end - dorvex_builtin_syntaxes));
}

std::size_t number(std::string_view s) noexcept {
    std::size_t n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
}

// The index lines ("kind\tname\tscope\text,ext\thidden\toffset\tpacked\tsize"),
// then a blank line; offsets count from the byte after it.
std::vector<Entry> index(std::string_view& data) {
    std::vector<Entry> out;
    std::string_view b = blob();
    if (!b.starts_with(kMagic)) return out;
    b.remove_prefix(kMagic.size());
    while (!b.empty()) {
        const std::size_t eol = b.find('\n');
        if (eol == std::string_view::npos) return {};
        std::string_view line = b.substr(0, eol);
        b.remove_prefix(eol + 1);
        if (line.empty()) break;
        std::string_view fields[8];
        for (std::string_view& f : fields) {
            const std::size_t tab = line.find('\t');
            f = line.substr(0, tab);
            line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
        }
        out.push_back(Entry{fields[0], fields[1], fields[2], fields[3], fields[4], number(fields[5]),
                            number(fields[6]), number(fields[7])});
    }
    data = b;
    return out;
}

std::string unpack(std::string_view data, const Entry& e) {
    if (e.offset > data.size() || e.packed > data.size() - e.offset) return {};
    std::string out(e.size, '\0');
    uLongf size = static_cast<uLongf>(e.size);
    const int r =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(data.data() + e.offset), static_cast<uLong>(e.packed));
    if (r != Z_OK || size != e.size) return {};
    return out;
}

struct Builtin {
    SyntaxSet set;
    Entry notices;  // unpacked only when asked for: they are the largest entry
    std::unordered_map<std::string_view, const detail::SyntaxRules*> by_scope;
    std::unordered_map<std::string, Entry> entries;
    std::string_view data;
};

const Builtin& builtin() {
    static const Builtin* b = [] {
        auto* out = new Builtin;
        std::string_view data;
        const std::vector<Entry> entries = index(data);
        out->data = data;
        for (const Entry& e : entries) {
            if (e.kind == "N") {
                out->notices = e;
                continue;
            }
            out->entries.emplace(std::string(e.scope), e);
            SyntaxDefinition def;
            def.name = std::string(e.name);
            def.scope = std::string(e.scope);
            def.hidden = e.hidden == "1";
            for (std::string_view rest = e.extensions; !rest.empty();) {
                const std::size_t comma = rest.find(',');
                if (comma != 0) def.file_extensions.emplace_back(rest.substr(0, comma));
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
            auto rules = std::make_shared<detail::SyntaxRules>();
            rules->resolver = detail::builtin_rules_by_scope;
            rules->begin_anchors = true;
            rules->defer([data, e](detail::SyntaxRules& r) {
                // A definition that fails to read stays without rules; the
                // build's tests read every one.
                (void)detail::read_syntax_into(unpack(data, e), false, r);
            });
            def.rules = rules;
            out->set.add(std::move(def));
        }
        for (const SyntaxDefinition& d : out->set.syntaxes()) out->by_scope.emplace(d.scope, d.rules.get());
        return out;
    }();
    return *b;
}

}  // namespace

const SyntaxSet& builtin_syntax_set() { return builtin().set; }

std::string builtin_syntax_notices() {
    const Builtin& b = builtin();
    return b.notices.size == 0 ? std::string() : unpack(b.data, b.notices);
}

namespace detail {

const SyntaxRules* builtin_rules_by_scope(std::string_view scope) {
    const auto& m = builtin().by_scope;
    auto it = m.find(scope);
    return it == m.end() ? nullptr : &it->second->ready();
}

std::string builtin_syntax_source(std::string_view scope) {
    const Builtin& b = builtin();
    auto it = b.entries.find(std::string(scope));
    return it == b.entries.end() ? std::string() : unpack(b.data, it->second);
}

}  // namespace detail

}  // namespace platform_highlight
