// YAML through the reader's event interface into a tree of our own: the
// reader's node tree is slow and would copy a node at every alias.
#include "yaml_tree.hpp"

#include <exception>
#include <istream>
#include <streambuf>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include "morla_utils/utf8.hpp"

namespace platform_highlight::detail {

namespace {

// Builds a tree of nodes from YAML text, and stores such a tree as bytes and loads it back.
// `YamlDocument::parse` drives the parser, whose events reach `YamlBuilder`; it keeps a stack of
// open collections and hangs each finished node on the innermost one. `serialize` writes held
// nodes before their holder, and `load` reads them in the same order, so a reference points
// backwards in both. The document owns the nodes while the links between them are bare pointers,
// so a node must keep its address as more are added. Aliases make nodes shared, which is why the
// writer and the comparison remember what they have visited.
constexpr std::size_t kMaxNodes = 4'000'000;
constexpr std::size_t kMaxDepth = 256;

// Lets a stream read the caller's bytes without copying them. The cast is needed because `setg`
// takes non-const pointers; only a get area is set, and reaching its end reads as end of file. The
// bytes must outlive the buffer.
class ByteBuf final : public std::streambuf {
public:
    explicit ByteBuf(std::string_view data) {
        char* p = const_cast<char*>(data.data());
        setg(p, p, p + data.size());
    }
};

// Thrown from the event handlers, which return nothing and so have no other way to stop the
// parser. `YamlDocument::parse` catches it and turns it into an error.
struct Refusal {
    std::string reason;
    YAML::Mark mark;
};

TextPosition position_of(const YAML::Mark& mark) {
    TextPosition p;
    // A null mark of the reader holds -1 in its fields; those become 0 here, as a plain cast would
    // give a huge unsigned number.
    p.offset = mark.pos > 0 ? static_cast<std::size_t>(mark.pos) : 0;
    p.line = mark.line > 0 ? static_cast<std::uint32_t>(mark.line) : 0;
    p.column = mark.column > 0 ? static_cast<std::uint32_t>(mark.column) : 0;
    return p;
}

}  // namespace

// A linear search that returns the first match, so of duplicate keys the earlier wins. Keys that
// are not scalars are passed over.
const YamlNode* YamlNode::get(std::string_view key) const noexcept {
    for (const auto& [k, v] : entries) {
        if (k->is_scalar() && k->text == key) return v;
    }
    return nullptr;
}

// Receives the events of one document in text order. A scalar or null is made and attached at
// once; a collection is attached only when it closes, after everything inside it.
class YamlBuilder final : public YAML::EventHandler {
public:
    explicit YamlBuilder(YamlDocument& doc) : doc_(doc) {}

    void OnDocumentStart(const YAML::Mark& mark) override {
        // The count lives in the builder, so the same builder must serve both calls in `parse` for
        // a second document to be noticed here.
        if (++documents_ > 1) throw Refusal{"more than one document", mark};
    }
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        YamlNode& n = make(mark);
        remember(anchor, &n);
        attach(&n);
    }

    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        // Looks up the node itself, so the alias adds another pointer to it and no copy. An alias
        // inside the very collection it names finds nothing, since that anchor is recorded only on
        // closing.
        const auto it = anchors_.find(anchor);
        if (it == anchors_.end()) throw Refusal{"alias of a node that is not complete", mark};
        attach(it->second);
    }

    void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  const std::string& text) override {
        if (!morla_utils::utf8::is_valid(text)) throw Refusal{"invalid UTF-8", mark};
        YamlNode& n = make(mark);
        n.kind = YamlNode::Kind::Scalar;
        // The reader gives the tag "?" to an unquoted scalar without a tag of its own, so `plain`
        // tells true from "true".
        n.plain = tag == "?";
        n.text = text;
        remember(anchor, &n);
        attach(&n);
    }

    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        open(YamlNode::Kind::Sequence, mark, anchor);
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        open(YamlNode::Kind::Mapping, mark, anchor);
    }
    void OnMapEnd() override { close(); }

private:
    struct Open {
        YamlNode* node;
        YAML::anchor_t anchor;
        // The key that has arrived and still waits for its value; null when the next node in the
        // mapping is a key.
        const YamlNode* pending_key = nullptr;
    };

    YamlNode& make(const YAML::Mark& mark) {
        // The one place where the builder adds nodes, so the limit holds for each kind. An alias
        // makes no node and does not count.
        if (doc_.nodes_.size() >= kMaxNodes) throw Refusal{"too many nodes", mark};
        YamlNode& n = doc_.nodes_.emplace_back();
        n.at = position_of(mark);
        return n;
    }

    void remember(YAML::anchor_t anchor, const YamlNode* n) {
        if (anchor != YAML::NullAnchor) anchors_[anchor] = n;
    }

    void attach(const YamlNode* n) {
        if (open_.empty()) {
            // With nothing open, the node is the outermost one.
            doc_.root_ = n;
            return;
        }
        // A mapping's events come as key, value, key, value with nothing to mark which is which,
        // so the pending key decides. For `a: 1` the scalar `a` is parked first, then `1`
        // completes the pair.
        Open& o = open_.back();
        if (o.node->kind == YamlNode::Kind::Sequence) {
            o.node->items.push_back(n);
        } else if (!o.pending_key) {
            o.pending_key = n;
        } else {
            o.node->entries.emplace_back(o.pending_key, n);
            o.pending_key = nullptr;
        }
    }

    void open(YamlNode::Kind kind, const YAML::Mark& mark, YAML::anchor_t anchor) {
        // Counts the collections now open: the 256th may still open, the next is refused.
        if (open_.size() >= kMaxDepth) throw Refusal{"nesting too deep", mark};
        YamlNode& n = make(mark);
        n.kind = kind;
        open_.push_back(Open{&n, anchor});
    }

    void close() {
        // Copied before the pop, which destroys the element. The pop must come before `attach`, so
        // that the parent is on top of the stack and the node is not attached to itself.
        Open o = open_.back();
        open_.pop_back();
        // Anchored only once complete, so that an alias cannot make a cycle.
        remember(o.anchor, o.node);
        attach(o.node);
    }

    YamlDocument& doc_;
    std::vector<Open> open_;
    std::unordered_map<YAML::anchor_t, const YamlNode*> anchors_;
    int documents_ = 0;
};

// The nodes hold their own copies of the text, so `text` need only live for the call. Every
// exception raised while parsing that derives from `std::exception`, and every `Refusal`, becomes
// an error result.
morla_utils::Result<YamlDocument, SyntaxError> YamlDocument::parse(std::string_view text) {
    YamlDocument doc;
    ByteBuf buf(text);
    std::istream in(&buf);
    try {
        YAML::Parser parser(in);
        YamlBuilder builder(doc);
        parser.HandleNextDocument(builder);
        // One call handles one document, so a second call is needed to see whether the text goes
        // on; it returns false at the end.
        if (parser.HandleNextDocument(builder)) {
            return morla_utils::err(SyntaxError{"more than one document", std::nullopt});
        }
    } catch (const Refusal& r) {
        return morla_utils::err(SyntaxError{r.reason, position_of(r.mark)});
    } catch (const YAML::Exception& e) {
        // Caught before `std::exception`, its base, so that the mark is not lost. `msg` is the
        // bare message, whereas `what()` would repeat the position in words.
        return morla_utils::err(SyntaxError{e.msg, position_of(e.mark)});
    } catch (const std::exception& e) {
        return morla_utils::err(SyntaxError{e.what(), std::nullopt});
    }
    // Input without a document raises no events, so the root was never set.
    if (!doc.root_) return morla_utils::err(SyntaxError{"the file is empty", std::nullopt});
    return doc;
}

namespace {

// The only sign of the layout that `load` checks: a change to how nodes are written needs a new
// value here, or old bytes would be read as the new layout.
constexpr std::string_view kTreeMagic = "DVXYT1\n";

// Seven bits a byte, low first: most numbers of a tree are small.
void put_u64(std::string& out, std::uint64_t v) {
    // The high bit says that more bytes follow. 300 becomes 0xAC 0x02: the low seven bits 0x2C
    // with the high bit set, then the remaining 2.
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void put_u32(std::string& out, std::uint32_t v) { put_u64(out, v); }

// A position as the step from the node written before: nodes near in the
// tree are near in the text, and small steps compress.
void put_step(std::string& out, std::uint64_t from, std::uint64_t to) {
    const auto d = static_cast<std::int64_t>(to - from);
    // Folds the sign into the lowest bit so that small steps back stay short too: +3 becomes 6 and
    // -2 becomes 3. The subtraction above wraps for a step back, and the conversion to a signed
    // number restores its sign.
    put_u64(out, (static_cast<std::uint64_t>(d) << 1) ^ static_cast<std::uint64_t>(d >> 63));
}

class TreeWriter {
public:
    explicit TreeWriter(std::string& out) : out_(out) {}

    std::uint32_t write(const YamlNode& n) {
        // A node reached again through an alias gives the number it already has, so it is stored
        // once and stays shared after loading.
        if (const auto it = index_.find(&n); it != index_.end()) return it->second;
        std::vector<std::uint32_t> kids;
        if (n.kind == YamlNode::Kind::Sequence) {
            kids.reserve(n.items.size());
            // Held nodes go out before any byte of this one, so their numbers are known and lower
            // than its own. The recursion also moves `last_` and `next_`, so neither may be read
            // for this node before it is done.
            for (const YamlNode* item : n.items) kids.push_back(write(*item));
        } else if (n.kind == YamlNode::Kind::Mapping) {
            kids.reserve(2 * n.entries.size());
            for (const auto& [k, v] : n.entries) {
                kids.push_back(write(*k));
                kids.push_back(write(*v));
            }
        }
        out_.push_back(static_cast<char>(n.kind));
        out_.push_back(static_cast<char>(n.plain ? 1 : 0));
        put_step(out_, last_.offset, n.at.offset);
        put_step(out_, last_.line, n.at.line);
        put_u32(out_, n.at.column);
        // The next step is counted from the node written last, not from the parent; `load` moves
        // its own `last` in the same way.
        last_ = n.at;
        if (n.kind == YamlNode::Kind::Scalar) {
            put_u32(out_, static_cast<std::uint32_t>(n.text.size()));
            out_ += n.text;
        } else if (n.kind != YamlNode::Kind::Null) {
            const std::size_t count = n.kind == YamlNode::Kind::Mapping ? n.entries.size() : n.items.size();
            put_u32(out_, static_cast<std::uint32_t>(count));
            // Held nodes as steps back from this one: mostly the nodes just
            // written, so small and alike.
            for (std::uint32_t k : kids) put_u32(out_, next_ - k);
        }
        const std::uint32_t at = next_++;
        index_.emplace(&n, at);
        return at;
    }

    std::uint32_t count() const noexcept { return next_; }

private:
    std::string& out_;
    std::unordered_map<const YamlNode*, std::uint32_t> index_;
    std::uint32_t next_ = 0;
    TextPosition last_;
};

// Takes values off the front of the bytes. Each reader returns false when the input is short or
// the number does not fit; its bytes may be used up by then, so a failure must end the reading.
class TreeReader {
public:
    explicit TreeReader(std::string_view bytes) : in_(bytes) {}

    bool u8(std::uint8_t& v) {
        if (in_.empty()) return false;
        v = static_cast<std::uint8_t>(in_.front());
        in_.remove_prefix(1);
        return true;
    }
    bool u64(std::uint64_t& v) {
        v = 0;
        // Ten bytes of seven bits cover 64 bits; a number still unfinished after the tenth is
        // refused.
        for (int shift = 0; shift < 70; shift += 7) {
            if (in_.empty()) return false;
            const auto b = static_cast<unsigned char>(in_.front());
            in_.remove_prefix(1);
            // A tenth byte carries the top bit only.
            if (shift == 63 && b > 0x01) return false;
            v |= std::uint64_t(b & 0x7F) << shift;
            if (b < 0x80) return true;
        }
        return false;
    }
    bool u32(std::uint32_t& v) {
        std::uint64_t w = 0;
        if (!u64(w) || w > 0xFFFFFFFFu) return false;
        v = static_cast<std::uint32_t>(w);
        return true;
    }
    // The position a step from `from` gives (see `put_step`).
    bool step(std::uint64_t from, std::uint64_t& to) {
        std::uint64_t z = 0;
        if (!u64(z)) return false;
        // Undoes the folding of `put_step`: the second operand is all ones for an odd value and 0
        // for an even one, so 3 gives 1 with its bits flipped, which is -2.
        const auto d = static_cast<std::int64_t>((z >> 1) ^ (~(z & 1) + 1));
        to = from + static_cast<std::uint64_t>(d);
        return true;
    }
    bool text(std::uint32_t size, std::string& out) {
        if (in_.size() < size) return false;
        out.assign(in_.substr(0, size));
        in_.remove_prefix(size);
        return true;
    }
    std::size_t left() const noexcept { return in_.size(); }

private:
    std::string_view in_;
};

}  // namespace

std::string YamlDocument::serialize() const {
    std::string body;
    // The body is written to its own string first, because the node count and the root's number
    // that stand before it are known only afterwards.
    TreeWriter w(body);
    // Without a root the count is 0, which `load` refuses.
    const std::uint32_t root = root_ ? w.write(*root_) : 0;
    std::string out(kTreeMagic);
    put_u32(out, w.count());
    put_u32(out, root);
    out += body;
    return out;
}

morla_utils::Result<YamlDocument, SyntaxError> YamlDocument::load(std::string_view bytes) {
    const auto refuse = [](const char* why) {
        return morla_utils::err(SyntaxError{std::string("a stored syntax tree ") + why, std::nullopt});
    };
    if (!bytes.starts_with(kTreeMagic)) return refuse("has no header");
    TreeReader in(bytes.substr(kTreeMagic.size()));
    std::uint32_t count = 0, root = 0;
    if (!in.u32(count) || !in.u32(root)) return refuse("is cut short");
    // Checked before the `reserve` calls, so a damaged count cannot ask for memory beyond the node
    // limit.
    if (count == 0 || count > kMaxNodes || root >= count) return refuse("has no root");
    YamlDocument doc;
    std::vector<const YamlNode*> nodes;
    std::vector<std::uint16_t> depth;
    TextPosition last;
    nodes.reserve(count);
    depth.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        YamlNode& n = doc.nodes_.emplace_back();
        std::uint8_t kind = 0, plain = 0;
        std::uint32_t size = 0;
        std::uint64_t offset = 0, line = 0;
        if (!in.u8(kind) || !in.u8(plain) || !in.step(last.offset, offset) || !in.step(last.line, line) ||
            !in.u32(n.at.column))
            return refuse("is cut short");
        // A step can lead to any 64-bit value, while a line is kept in 32 bits and would be cut by
        // the cast.
        if (line > 0xFFFFFFFFu) return refuse("has a line past the bounds");
        if (kind > static_cast<std::uint8_t>(YamlNode::Kind::Mapping) || plain > 1)
            return refuse("has a node of no known kind");
        n.kind = static_cast<YamlNode::Kind>(kind);
        n.plain = plain == 1;
        n.at.offset = static_cast<std::size_t>(offset);
        n.at.line = static_cast<std::uint32_t>(line);
        last = n.at;
        // Depth counts the node itself: 1 for a scalar, a null or an empty collection, 3 for a
        // list holding a list of scalars.
        std::uint16_t d = 1;
        if (n.kind == YamlNode::Kind::Scalar) {
            if (!in.u32(size) || !in.text(size, n.text)) return refuse("is cut short");
            if (!morla_utils::utf8::is_valid(n.text)) return refuse("holds text that is not UTF-8");
        } else if (n.kind != YamlNode::Kind::Null) {
            if (!in.u32(size)) return refuse("is cut short");
            // A mapping stores its number of pairs, each of which is two references.
            const std::size_t refs = n.kind == YamlNode::Kind::Mapping ? 2 * std::size_t(size) : size;
            // Each reference takes at least one byte, so a count larger than the bytes left is
            // refused before the loop starts.
            if (refs > in.left()) return refuse("is cut short");
            std::uint32_t kid[2] = {0, 0};
            for (std::size_t k = 0; k < refs; ++k) {
                // References alternate between key and value; a pair is added at the odd ones,
                // when both slots are filled. A sequence uses the same slots merely as scratch.
                std::uint32_t& r = kid[k % 2];
                std::uint32_t back = 0;
                // Only nodes already read: no cycle can be written.
                if (!in.u32(back) || back == 0 || back > i) return refuse("refers to a node ahead of it");
                // With `back` between 1 and `i`, this lies between 0 and `i` - 1, where both
                // `nodes` and `depth` are already filled.
                r = i - back;
                d = std::max<std::uint16_t>(d, static_cast<std::uint16_t>(depth[r] + 1));
                if (n.kind == YamlNode::Kind::Sequence) {
                    n.items.push_back(nodes[r]);
                } else if (k % 2 == 1) {
                    n.entries.emplace_back(nodes[kid[0]], nodes[kid[1]]);
                }
            }
            if (d > kMaxDepth) return refuse("is nested too deeply");
        }
        // Added only after its references are read, so a node cannot hold itself.
        nodes.push_back(&n);
        depth.push_back(d);
    }
    if (in.left() != 0) return refuse("has bytes after its nodes");
    doc.root_ = nodes[root];
    return doc;
}

namespace {

// The two pointers are weighted differently, so that a pair and its reverse do not simply hash
// alike.
struct PairHash {
    std::size_t operator()(const std::pair<const YamlNode*, const YamlNode*>& p) const noexcept {
        return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
};

// Pairs already found the same are not walked again: aliases may share a
// node along many paths.
bool same_tree_in(const YamlNode& a, const YamlNode& b,
                  std::unordered_set<std::pair<const YamlNode*, const YamlNode*>, PairHash>& same) {
    if (&a == &b || same.contains({&a, &b})) return true;
    // Positions count as well: the same content at another place in the text is a different tree.
    if (a.kind != b.kind || a.plain != b.plain || a.text != b.text || !(a.at == b.at) ||
        a.items.size() != b.items.size() || a.entries.size() != b.entries.size())
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (!same_tree_in(*a.items[i], *b.items[i], same)) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        if (!same_tree_in(*a.entries[i].first, *b.entries[i].first, same) ||
            !same_tree_in(*a.entries[i].second, *b.entries[i].second, same))
            return false;
    }
    // Recorded only once all below has matched. Unequal pairs need no record, since the first
    // difference ends the whole comparison.
    same.insert({&a, &b});
    return true;
}

}  // namespace

// The set of matched pairs lives for one call, as the addresses in it mean nothing once the nodes
// are gone.
bool same_tree(const YamlNode& a, const YamlNode& b) {
    std::unordered_set<std::pair<const YamlNode*, const YamlNode*>, PairHash> same;
    return same_tree_in(a, b, same);
}

}  // namespace platform_highlight::detail
