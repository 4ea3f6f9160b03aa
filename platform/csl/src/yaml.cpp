/*
 * Reads a YAML bibliography into a Library in two steps. Parser events first build a flat vector
 * of nodes that refer to their children by index, with limits on depth and count. A converter then
 * walks that vector from node 0, checks names and kinds, and builds the entries, resolving nested
 * parents before the parts that inherit from them. Both steps report a problem by throwing Stop,
 * which read_yaml catches along with the parser's own exceptions and returns as an error with its
 * position in the input.
 */
#include "platform_csl/yaml.hpp"

#include <algorithm>
#include <istream>
#include <streambuf>
#include <vector>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include "dates.hpp"
#include "morla_utils/ascii.hpp"
#include "names.hpp"
#include "tex.hpp"

namespace platform_csl {
namespace {

// A read-only stream over the input, so the parser needs no copy of it.
class ViewBuf : public std::streambuf {
public:
    // setg takes non-const pointers, hence the cast. Only a get area is set up, and when it is
    // used up the base class reports the end of the stream. The viewed text must outlive the
    // buffer.
    explicit ViewBuf(std::string_view s) {
        char* p = const_cast<char*>(s.data());
        setg(p, p, p + s.size());
    }
};

struct Node {
    enum class Kind : std::uint8_t { null, scalar, map, seq };
    Kind kind = Kind::null;
    std::size_t pos = 0;
    std::string value;                    // scalars
    // Indices rather than pointers, because the vector that holds the nodes moves them as it
    // grows.
    std::vector<std::uint32_t> children;  // maps: key, value, key, value, …
};

// Stops the parse from inside the handler.
struct Stop {
    YamlError error;
};

// Builds a tree of the first document, bounded in depth and node count.
class TreeBuilder final : public YAML::EventHandler {
public:
    std::vector<Node> nodes;
    bool has_root = false;

    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { add(Node::Kind::null, mark); }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override {
        // Aliases could multiply a small file into a huge one; a
        // bibliography has no use for them.
        throw Stop{{"aliases are not supported", std::size_t(mark.pos)}};
    }
    // The tag is ignored, so a quoted "2024" and a plain 2024 read alike.
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                  const std::string& value) override {
        nodes[add(Node::Kind::scalar, mark)].value = value;
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        // The node is added first, while its parent is still the innermost open container; opening
        // it earlier would make it its own child.
        open(add(Node::Kind::seq, mark), mark);
    }
    void OnSequenceEnd() override { open_.pop_back(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        open(add(Node::Kind::map, mark), mark);
    }
    void OnMapEnd() override { open_.pop_back(); }

private:
    // Appends a node and hangs it on the innermost open container. Events come in document order,
    // so the root is node 0, and a map's children alternate between key and value.
    std::uint32_t add(Node::Kind kind, const YAML::Mark& mark) {
        if (nodes.size() >= kYamlMaxNodes)
            throw Stop{{"more than " + std::to_string(kYamlMaxNodes) + " values", std::size_t(mark.pos)}};
        const auto id = std::uint32_t(nodes.size());
        nodes.push_back({kind, std::size_t(mark.pos), {}, {}});
        if (open_.empty()) {
            has_root = true;
        } else {
            nodes[open_.back()].children.push_back(id);
        }
        return id;
    }
    // Limits the number of containers open at once. Since each parent of an entry is a nested map,
    // this also bounds the recursion of Converter::entry.
    void open(std::uint32_t id, const YAML::Mark& mark) {
        if (open_.size() >= kYamlMaxDepth)
            throw Stop{
                {"nested deeper than " + std::to_string(kYamlMaxDepth) + " levels", std::size_t(mark.pos)}};
        open_.push_back(id);
    }

    std::vector<std::uint32_t> open_;
};

using morla_utils::ascii_lowercase;

// Entry types beyond CSL's own names, as people write them.
std::optional<ItemType> type_from_name(std::string_view raw) {
    // CSL's own names are tried first, then the aliases, then the name with underscores turned
    // into dashes. Lower-casing comes first because the alias table is compared exactly.
    const std::string name = ascii_lowercase(raw);
    if (auto t = item_type_from_name(name)) return t;
    struct Alias {
        std::string_view name;
        ItemType type;
    };
    static constexpr Alias kAliases[] = {
        {"journal-article", ItemType::article_journal},
        {"misc", ItemType::document},
        {"web", ItemType::webpage},
        {"online", ItemType::webpage},
        {"blog", ItemType::post_weblog},
        {"proceedings", ItemType::book},
        {"inproceedings", ItemType::paper_conference},
        {"conference", ItemType::paper_conference},
        {"incollection", ItemType::chapter},
        {"inbook", ItemType::chapter},
        {"phdthesis", ItemType::thesis},
        {"mastersthesis", ItemType::thesis},
        {"techreport", ItemType::report},
        {"journal", ItemType::periodical},
        {"magazine", ItemType::periodical},
        {"newspaper", ItemType::periodical},
        {"video", ItemType::motion_picture},
        {"audio", ItemType::song},
        {"repository", ItemType::software},
    };
    for (const Alias& a : kAliases) {
        if (a.name == name) return a.type;
    }
    // "article_journal" for "article-journal".
    std::string dashed = name;
    for (char& c : dashed) {
        if (c == '_') c = '-';
    }
    // Looked up again only if a dash was put in; otherwise the first lookup has already failed for
    // the same name.
    if (dashed != name) return item_type_from_name(dashed);
    return std::nullopt;
}

// Variables a part never takes from its parent: they describe the part.
bool own_variable(Variable v) {
    switch (v) {
        case Variable::title:
        case Variable::title_short:
        case Variable::note:
        case Variable::abstract:
        case Variable::annote:
        case Variable::url:
        case Variable::doi:
        case Variable::page:
        case Variable::page_first:
        case Variable::genre:
        case Variable::citation_key:
        case Variable::citation_label:
        case Variable::keyword:
        // The parent's container title goes to the part's collection title in inherit, so the
        // general copy must leave it out. Otherwise a parent without a title would pass its own
        // container off as the part's.
        case Variable::container_title:
        case Variable::container_title_short:
        case Variable::number_of_pages:
            return true;
        default:
            return false;
    }
}

// What a part takes from its (already resolved) parent: its title as the
// container's, its authors as the container's, the rest where the part has
// none.
void inherit(Entry& child, const Entry& parent) {
    // Fills gaps only, so what the part states itself stays. A part in a parent titled "B", which
    // itself sits in container "C", gets container title "B" and collection title "C".
    if (const RichText* t = parent.get(Variable::title); t && !child.get(Variable::container_title))
        child.set(Variable::container_title, *t);
    if (const RichText* t = parent.get(Variable::title_short);
        t && !child.get(Variable::container_title_short))
        child.set(Variable::container_title_short, *t);
    // Runs before the general copy below, so the parent's container title takes precedence over
    // the parent's own collection title.
    if (const RichText* t = parent.get(Variable::container_title);
        t && !child.get(Variable::collection_title))
        child.set(Variable::collection_title, *t);
    // As only missing variables are set, with several parents the first one that has a variable
    // supplies it.
    for (const auto& [v, text] : parent.variables) {
        if (!own_variable(v) && !child.get(v)) child.set(v, text);
    }
    for (const auto& [v, list] : parent.names) {
        // The parent's authors never become the part's authors. If the parent has both authors and
        // container authors, whichever comes first in its list fills the slot.
        const NameVariable as = v == NameVariable::author ? NameVariable::container_author : v;
        if (!child.get(as)) child.set(as, list);
    }
    for (const auto& [v, date] : parent.dates) {
        if (!child.get(v)) child.set(v, date);
    }
}

class Converter {
public:
    // Keeps a reference, so the nodes must outlive the converter. They no longer grow at this
    // point, which keeps the references taken below valid.
    explicit Converter(const std::vector<Node>& nodes) : nodes_(nodes) {}

    Library library(const Node& root) {
        Library lib;
        // A document whose only content is null counts as an empty bibliography, not as an error.
        if (root.kind == Node::Kind::null) return lib;
        if (root.kind != Node::Kind::map)
            throw Stop{{"a bibliography must be a map from citation keys to entries", root.pos}};
        lib.entries.reserve(root.children.size() / 2);
        // Steps over key and value pairs: children 0 and 1 are the first entry, 2 and 3 the
        // second.
        for (std::size_t i = 0; i + 1 < root.children.size(); i += 2) {
            const Node& key = nodes_[root.children[i]];
            const Node& value = nodes_[root.children[i + 1]];
            if (key.kind != Node::Kind::scalar) throw Stop{{"a citation key must be a string", key.pos}};
            // A key with nothing after it has a null value and is refused here, whereas a null
            // field inside an entry is passed over.
            if (value.kind != Node::Kind::map)
                throw Stop{{"entry `" + key.value + "` must be a map of fields", value.pos}};
            Entry e = entry(value);
            e.key = key.value;
            lib.entries.push_back(std::move(e));
        }
        return lib;
    }

private:
    // Reads one map of fields, calling itself for each parent. A parent comes back with its own
    // inheritance done, so what a grandparent gave it can pass on to the part.
    Entry entry(const Node& map) {
        Entry e;
        bool typed = false;
        for (std::size_t i = 0; i + 1 < map.children.size(); i += 2) {
            const Node& k = nodes_[map.children[i]];
            const Node& v = nodes_[map.children[i + 1]];
            if (k.kind != Node::Kind::scalar) throw Stop{{"a field name must be a string", k.pos}};
            const std::string name = ascii_lowercase(k.value);
            // An empty field counts as absent. It is skipped before its name is looked up, so it
            // neither counts as given nor fails as unknown.
            if (v.kind == Node::Kind::null) continue;
            if (name == "type") {
                if (typed) throw Stop{{"field `" + k.value + "` is given twice", k.pos}};
                const auto t = type_from_name(scalar(v, k.value));
                if (!t) throw Stop{{"unknown entry type `" + v.value + "`", v.pos}};
                e.type = *t;
                // Records that the type was written out, which the default value of `e.type` alone
                // couldn't show.
                typed = true;
            } else if (name == "parent" || name == "parents") {
                if (v.kind == Node::Kind::map) {
                    // Both spellings append to the same list, and the order in the file is the
                    // order in which parents are inherited from.
                    e.parents.push_back(entry(v));
                } else if (v.kind == Node::Kind::seq) {
                    for (std::uint32_t c : v.children) {
                        const Node& p = nodes_[c];
                        if (p.kind != Node::Kind::map)
                            throw Stop{{"a parent must be a map of fields", p.pos}};
                        e.parents.push_back(entry(p));
                    }
                } else {
                    throw Stop{{"`" + k.value + "` must be a map of fields or a list of them", v.pos}};
                }
            } else if (name == "date") {
                // The friendly names share a variable with the CSL name, so an entry with both
                // `date` and `issued` fails as given twice.
                set_date(e, DateVariable::issued, k, v);
            } else if (name == "page-range" || name == "pages") {
                set_text(e, Variable::page, k, v);
            } else if (name == "location") {
                set_text(e, Variable::publisher_place, k, v);
            } else if (auto nv = name_variable_from_name(name)) {
                set_names(e, *nv, k, v);
            } else if (auto dv = date_variable_from_name(name)) {
                set_date(e, *dv, k, v);
            } else if (auto var = variable_by_lower_name(name)) {
                set_text(e, *var, k, v);
            } else {
                throw Stop{{"unknown field `" + k.value + "`", k.pos}};
            }
        }
        // Must wait until all fields are read: `parent` may stand before the part's own fields,
        // and those have to win. Inheriting earlier would also make them fail as given twice.
        for (const Entry& p : e.parents) inherit(e, p);
        if (!e.parents.empty()) {
            // Only the first parent affects the type. An untyped part of a periodical becomes a
            // journal article and one of a book a chapter. A written type is kept, except that a
            // plain `article` in a periodical is narrowed to a journal article.
            const ItemType pt = e.parents.front().type;
            if (!typed) {
                if (pt == ItemType::periodical) e.type = ItemType::article_journal;
                if (pt == ItemType::book) e.type = ItemType::chapter;
            } else if (e.type == ItemType::article && pt == ItemType::periodical) {
                e.type = ItemType::article_journal;
            }
        }
        return e;
    }

    static std::optional<Variable> variable_by_lower_name(std::string_view name) {
        // CSL writes DOI, URL, ISBN, … in capitals; the schema takes any case.
        if (auto v = variable_from_name(name)) return v;
        // `name` must already be in lower case: "doi" matches because "DOI" is lower-cased before
        // the comparison. The loop relies on the variables being numbered from 0 without gaps.
        for (std::size_t i = 0; i < kVariableCount; ++i) {
            if (ascii_lowercase(variable_name(Variable(i))) == name) return Variable(i);
        }
        return std::nullopt;
    }

    // Returns a reference into the node vector, or stops if the value is a map, a list or null.
    // `field` is the name as the user wrote it, for the message.
    const std::string& scalar(const Node& v, const std::string& field) {
        if (v.kind != Node::Kind::scalar) throw Stop{{"`" + field + "` must be a string or a number", v.pos}};
        return v.value;
    }

    void set_text(Entry& e, Variable var, const Node& k, const Node& v) {
        // Inheritance hasn't run yet, so a value found here came from the same map, perhaps under
        // another spelling such as `pages` and `page-range`.
        if (e.get(var)) throw Stop{{"field `" + k.value + "` is given twice", k.pos}};
        e.set(var, tex::to_rich_text(scalar(v, k.value), tex::Mode::math_only));
    }

    void set_date(Entry& e, DateVariable var, const Node& k, const Node& v) {
        if (e.get(var)) throw Stop{{"field `" + k.value + "` is given twice", k.pos}};
        const auto d = dates::parse_iso(scalar(v, k.value));
        if (!d) throw Stop{{"`" + k.value + "` must be a year or a date like 2024-03-15", v.pos}};
        e.set(var, *d);
    }

    void set_names(Entry& e, NameVariable var, const Node& k, const Node& v) {
        if (e.get(var)) throw Stop{{"field `" + k.value + "` is given twice", k.pos}};
        std::vector<Person> list;
        // A lone person, written as a string or as a map, is read as a list of one.
        if (v.kind == Node::Kind::seq) {
            list.reserve(v.children.size());
            for (std::uint32_t c : v.children) list.push_back(person(nodes_[c], k.value));
        } else {
            list.push_back(person(v, k.value));
        }
        e.set(var, std::move(list));
    }

    Person person(const Node& v, const std::string& field) {
        // A null item in a list of people is neither a scalar nor a map, so it ends in the error
        // below.
        if (v.kind == Node::Kind::scalar) return names::parse_one(v.value, false);
        if (v.kind != Node::Kind::map)
            throw Stop{{"a person in `" + field + "` must be \"Family, Given\" or a map", v.pos}};
        Person p;
        for (std::size_t i = 0; i + 1 < v.children.size(); i += 2) {
            const Node& k = nodes_[v.children[i]];
            const Node& val = nodes_[v.children[i + 1]];
            if (k.kind != Node::Kind::scalar) throw Stop{{"a field name must be a string", k.pos}};
            const std::string name = ascii_lowercase(k.value);
            // Maps the field name to the member it fills, with `name` as another word for
            // `family`; a null pointer marks an unknown name.
            std::string* slot = name == "family" || name == "name" ? &p.family
                                : name == "given"                  ? &p.given
                                : name == "particle" || name == "non-dropping-particle"
                                    ? &p.non_dropping_particle
                                : name == "dropping-particle" ? &p.dropping_particle
                                : name == "suffix"            ? &p.suffix
                                : name == "literal"           ? &p.literal
                                                              : nullptr;
            if (!slot) throw Stop{{"unknown field `" + k.value + "` of a person", k.pos}};
            // The name has been checked by now, so an unknown field is refused even when empty,
            // while an empty known one leaves its member as it was.
            if (val.kind != Node::Kind::null) *slot = scalar(val, k.value);
        }
        return p;
    }

    const std::vector<Node>& nodes_;
};

}  // namespace

// The size and NUL checks work on the untouched text, so their errors need no shift. Input without
// any document gives an empty library.
morla_utils::Result<Library, YamlError> read_yaml(std::string_view text) {
    if (text.size() > kYamlMaxInput)
        return morla_utils::err(
            YamlError{"input larger than " + std::to_string(kYamlMaxInput >> 20) + " MiB", {}});
    // YAML allows no NUL, and the parser reads one among the first bytes as
    // a sign of UTF-16 or UTF-32, which would garble the text.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return morla_utils::err(YamlError{"YAML text cannot contain a NUL character", nul});
    // The parser skips a byte-order mark without counting it.
    const std::size_t bom = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // Turns a position counted after the byte-order mark into one in `text`: 10 becomes 13 if
    // there is a mark. The result is capped at the end of the text, and an error without a
    // position stays without one.
    auto shifted = [&](YamlError e) {
        if (e.position) e.position = std::min(*e.position + bom, text.size());
        return morla_utils::err(std::move(e));
    };
    ViewBuf buf(text.substr(bom));
    std::istream in(&buf);
    TreeBuilder tree;
    try {
        YAML::Parser parser(in);
        if (!parser.HandleNextDocument(tree)) return Library{};
        // The second document goes to a builder of its own, so the first tree stays untouched.
        // Looking for it before converting means a syntax error there is reported ahead of a wrong
        // field in the first document.
        TreeBuilder second;
        if (parser.HandleNextDocument(second)) {
            YamlError error{"a bibliography must be a single YAML document", {}};
            if (!second.nodes.empty()) error.position = second.nodes.front().pos;
            return shifted(std::move(error));
        }
        // Guards the call to front() below, which needs at least one node.
        if (!tree.has_root) return Library{};
        return Converter(tree.nodes).library(tree.nodes.front());
    } catch (const Stop& stop) {
        // Reached from the tree builder, through the parser, as well as from the converter.
        return shifted(stop.error);
    } catch (const YAML::Exception& e) {
        // `msg` is the bare message; what() would add the line and column to it. A null mark holds
        // negative numbers, which the cast would turn into a huge position, so it is tested first.
        YamlError error{e.msg, {}};
        // The parser can point one past a NUL it read as the end.
        if (!e.mark.is_null()) error.position = std::size_t(e.mark.pos);
        return shifted(std::move(error));
    }
}

}  // namespace platform_csl
