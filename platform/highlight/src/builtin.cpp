// The built-in syntax set: definitions converted and read at build time and
// embedded as one blob: a text index, then each definition's tree
// compressed on its own, so that only the definitions in use are ever
// unpacked, and none is parsed as YAML.
#include "builtin.hpp"

#include <string>
#include <unordered_map>

#include "platform_highlight/syntax.hpp"
#include "rules.hpp"
#include "syntax_blob.hpp"
#include "syntax_file.hpp"
#include "yaml_tree.hpp"

extern "C" const unsigned char dorvex_builtin_syntaxes[];
extern "C" const unsigned char dorvex_builtin_syntaxes_end[];

namespace platform_highlight {

namespace {

// Each definition is kept as the tree the build read it into.
constexpr std::string_view kMagic = "DVXSYN2\n";

using Entry = detail::BlobEntry;

std::string_view blob() noexcept {
    return std::string_view(reinterpret_cast<const char*>(dorvex_builtin_syntaxes),
                            static_cast<std::size_t>(dorvex_builtin_syntaxes_end - dorvex_builtin_syntaxes));
}

std::string unpack(std::string_view data, const Entry& e) { return detail::unpack_entry(data, e); }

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
        const std::vector<Entry> entries = detail::read_blob_index(blob(), kMagic, data);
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
                auto tree = detail::YamlDocument::load(unpack(data, e));
                if (tree.is_ok()) (void)detail::read_syntax_tree(tree.value(), false, r);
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

morla_utils::Result<YamlDocument, SyntaxError> builtin_syntax_tree(std::string_view scope) {
    const Builtin& b = builtin();
    auto it = b.entries.find(std::string(scope));
    if (it == b.entries.end()) return morla_utils::err(SyntaxError{"no built-in definition", std::nullopt});
    return YamlDocument::load(unpack(b.data, it->second));
}

}  // namespace detail

}  // namespace platform_highlight
