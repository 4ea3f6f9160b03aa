// The XML check: the pre-scan and the entity limits first, then expat with
// namespaces on, no external entities, its amplification limits on and a
// depth count, since entity text can add elements the pre-scan never saw.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <expat.h>

#include "dorvex_core/unicode_text.hpp"
#include "dorvex_core/warning.hpp"
#include "dorvex_emit/formats/xml.hpp"
#include "formats/xml/parse_internal.hpp"
#include "morla_library/loading/expat_setup.hpp"
#include "morla_utils/hash.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_emit::formats::xml::parse {

namespace {

using Code = dorvex_core::XmlProblem;
namespace xml_reader = morla_library::loading::xml_reader;

// The same bound as in the pre-scan, and the two should change together. The root counts as 1, so
// 512 nested elements pass and the 513th is too deep.
constexpr std::size_t kMaxDepth = 512;

std::uint8_t code_of(Code c) { return static_cast<std::uint8_t>(c); }

// 1 plus the line feeds before `offset`.
std::uint64_t offset_line(std::string_view text, std::uint64_t offset) {
    const std::string_view before = text.substr(0, std::min<std::uint64_t>(offset, text.size()));
    return 1 + static_cast<std::uint64_t>(std::count(before.begin(), before.end(), '\n'));
}

// The line of the last character that is not white space; 1 for a blank text.
std::uint64_t last_line_with_content(std::string_view text) {
    const std::string_view content = dorvex_core::unicode_text::trim_end(text);
    if (content.empty()) return 1;
    return offset_line(text, content.size() - 1);
}

// Tells whether the byte at `at`, counted from the tag's '<', stands inside a quoted value. The
// byte itself isn't read, so an opening quote at `at` doesn't count as inside.
bool inside_quotes(std::string_view tag, std::size_t at) {
    char quote = 0;
    for (std::size_t i = 1; i < at && i < tag.size(); ++i) {
        const char c = tag[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        }
    }
    return quote != 0;
}

// The token of `text` that holds byte `at`.
lexer::XmlToken token_at(std::string_view text, std::size_t at) {
    // Lexes again from the start of the text, a linear cost that is paid only when a parse has
    // failed.
    lexer::XmlLexer lex{text, 0};
    while (const auto t = lexer::next_token(lex)) {
        if (t->end > at) return *t;
    }
    // With no token over `at`, the empty text token makes the caller's test for a tag fail.
    return {at, at, lexer::TokenKind::Text};
}

// Runs one parse and turns its events into an outcome and, if asked, a tree. The parser holds
// `this` as its user data, so a Checker must stay in place until the parse is over. While a tree
// is built, the back of `open_` is the element that new nodes go under, and `pending_text_` is the
// text node still being filled.
class Checker {
public:
    // With a tree, the parse also builds it.
    Checker(XML_Parser parser, std::string_view text, XmlTree* tree = nullptr)
        : parser_(parser), text_(text), tree_(tree) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Checker::on_start, &Checker::on_end);
        XML_SetExternalEntityRefHandler(parser, &Checker::on_external_entity);
        if (tree_) {
            // Every node but a text starts at a '<'; texts stand between
            // them, in most documents fewer than one for two.
            const std::size_t marks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '<'));
            tree_->nodes.reserve(marks + marks / 2 + 2);
            XML_SetCharacterDataHandler(parser, &Checker::on_text);
            XML_SetCommentHandler(parser, &Checker::on_comment);
            XML_SetProcessingInstructionHandler(parser, &Checker::on_pi);
            // Node 0 is the document, and it stays at the bottom of `open_` so that `append_node`
            // has a parent even for the root. Name 0 is empty, so interned names are numbered from
            // 1.
            tree_->nodes.push_back(XmlTree::Node{});
            tree_->names.push_back({});
            open_.push_back({0, XmlTree::kNone});
        }
        xml_reader::configure(parser);
    }

    XmlProblem run() {
        if (xml_reader::parse_all(parser_, text_)) {
            // Text that is still pending has its bytes only in `text_buffer_`, so it has to be
            // flushed before the tree is handed on.
            if (tree_) flush_text();
            // Passing the depth limit doesn't stop the parser, so it is reported here, after a
            // parse that otherwise succeeded; if the parser fails, `failure` decides the outcome
            // instead.
            return too_deep_.value_or(XmlProblem{});
        }
        return failure();
    }

private:
    static Checker& self(void* data) { return *static_cast<Checker*>(data); }

    static void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
        Checker& c = self(data);
        c.seen_start_ = true;
        // The count goes on past the limit so that `on_end` stays balanced, but only the first
        // breach is kept, with its line.
        if (++c.depth_ > kMaxDepth && !c.too_deep_)
            c.too_deep_ = XmlProblem{c.line(), code_of(Code::TooDeep)};
        // Once `too_deep_` is set the tree is frozen for start and end events alike. If only one
        // side stopped, `open_` would be popped for elements that were never pushed.
        if (c.tree_ && !c.too_deep_) c.add_element(name, atts);
    }
    static void XMLCALL on_end(void* data, const XML_Char*) {
        Checker& c = self(data);
        --c.depth_;
        if (c.tree_ && !c.too_deep_) c.close_element();
    }
    static void XMLCALL on_text(void* data, const XML_Char* s, int len) {
        Checker& c = self(data);
        if (!c.too_deep_) c.add_text(std::string_view(s, static_cast<std::size_t>(len)));
    }
    static void XMLCALL on_comment(void* data, const XML_Char* s) {
        Checker& c = self(data);
        if (!c.too_deep_) c.add_leaf(XmlTree::Kind::Comment, s);
    }
    static void XMLCALL on_pi(void* data, const XML_Char*, const XML_Char* s) {
        Checker& c = self(data);
        if (!c.too_deep_) c.add_leaf(XmlTree::Kind::Pi, s ? s : "");
    }

    // Where the current event starts and ends in the text; both clamped,
    // and `end` at least `start`.
    std::pair<std::uint64_t, std::uint64_t> event_range() const {
        const XML_Index i = XML_GetCurrentByteIndex(parser_);
        const std::uint64_t start =
            i < 0 ? 0 : std::min<std::uint64_t>(static_cast<std::uint64_t>(i), text_.size());
        // Expat gives a byte count of 0 for events inside an internal entity, so their range is
        // empty; `add_element` and `close_element` rely on this.
        const int n = XML_GetCurrentByteCount(parser_);
        const std::uint64_t end =
            std::min<std::uint64_t>(start + static_cast<std::uint64_t>(n > 0 ? n : 0), text_.size());
        return {start, end};
    }

    // Links the node in as the last child of the open element. Links are indexes, not pointers,
    // because `push_back` may move the nodes. For two children 1 and 2 of node 0, `first_child` of
    // 0 becomes 1 and `next_sibling` of 1 becomes 2.
    std::uint32_t append_node(XmlTree::Node&& node) {
        std::vector<XmlTree::Node>& nodes = tree_->nodes;
        const std::uint32_t at = static_cast<std::uint32_t>(nodes.size());
        Open& parent = open_.back();
        node.parent = parent.node;
        if (parent.last_child != XmlTree::kNone)
            nodes[parent.last_child].next_sibling = at;
        else
            nodes[parent.node].first_child = at;
        parent.last_child = at;
        nodes.push_back(std::move(node));
        return at;
    }

    // The name's number in the tree, each expanded name stored once.
    std::uint32_t intern(std::string_view name) {
        if (const auto it = name_ids_.find(name); it != name_ids_.end()) return it->second;
        const std::string_view kept = tree_->store(name);
        const auto [ns, local] = split_name(kept);
        const std::uint32_t id = static_cast<std::uint32_t>(tree_->names.size());
        tree_->names.push_back({ns, local});
        // The key has to be the stored copy: `name` points into the parser's memory, which lasts
        // only for the callback, while stored bytes stay put as long as the tree lives.
        name_ids_.emplace(kept, id);
        return id;
    }

    // Expat may deliver one run of text in several calls. The parts gather in `text_buffer_` and
    // are stored once, when an element, a comment, a processing instruction or an end tag closes
    // the run. With nothing pending this does nothing.
    void flush_text() {
        if (pending_text_ == XmlTree::kNone) return;
        tree_->nodes[pending_text_].text = tree_->store(text_buffer_);
        text_buffer_.clear();
        pending_text_ = XmlTree::kNone;
    }

    void add_text(std::string_view s) {
        const auto [start, end] = event_range();
        if (pending_text_ == XmlTree::kNone) {
            XmlTree::Node n;
            n.kind = XmlTree::Kind::Text;
            // A text runs from the node before it, so that its range holds
            // the markup of a CDATA section that opens it.
            const Open& parent = open_.back();
            const XmlTree::Node& p = tree_->nodes[parent.node];
            const std::uint64_t after =
                parent.last_child != XmlTree::kNone ? tree_->nodes[parent.last_child].end : p.start + p.tag_length;
            // In `<a><![CDATA[x]]></a>` the event for "x" starts at 12 but the tag ends at 3, so
            // the text starts at 3. If the node before ends later than this event starts, the
            // event's own start is used.
            n.start = after <= start ? after : start;
            n.end = end;
            pending_text_ = append_node(std::move(n));
        }
        // Looked up afresh, since `append_node` may have moved the nodes and with them what `p`
        // refers to.
        XmlTree::Node& n = tree_->nodes[pending_text_];
        n.end = std::max(n.end, end);
        text_buffer_ += s;
    }

    void add_leaf(XmlTree::Kind kind, std::string_view s) {
        // Ends the pending run first; without this, text after the comment or instruction would be
        // added to the node before it.
        flush_text();
        const auto [start, end] = event_range();
        XmlTree::Node n;
        n.kind = kind;
        n.start = start;
        n.end = end;
        n.text = tree_->store(s);
        append_node(std::move(n));
    }

    // "ns<sep>local" or "local".
    static std::pair<std::string_view, std::string_view> split_name(std::string_view name) {
        // Anything after a second separator is dropped, so only the namespace and the local name
        // are left. A name without a separator has an empty namespace.
        const std::size_t sep = name.find(xml_reader::kSep);
        if (sep == std::string_view::npos) return {{}, name};
        std::string_view local = name.substr(sep + 1);
        if (const std::size_t more = local.find(xml_reader::kSep); more != std::string_view::npos)
            local = local.substr(0, more);
        return {name.substr(0, sep), local};
    }

    // The character after "xmlns" decides, so a name such as "xmlnsfoo" stays an ordinary
    // attribute. The size test has to come before `piece[5]` is read.
    static bool is_namespace_declaration(std::string_view piece) {
        if (!piece.starts_with("xmlns")) return false;
        if (piece.size() == 5) return true;
        const char c = piece[5];
        return c == ':' || c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    void add_element(const XML_Char* name, const XML_Char** atts) {
        flush_text();
        const auto [start, tag_end] = event_range();
        XmlTree::Node n;
        n.kind = XmlTree::Kind::Element;
        n.start = start;
        n.tag_length = static_cast<std::uint32_t>(std::min<std::uint64_t>(tag_end - start, UINT32_MAX));
        // Provisional: the end of the start tag, which `close_element` moves to the end of the end
        // tag.
        n.end = tag_end;
        n.name = intern(name);
        const std::string_view local = tree_->names[n.name].local;
        const std::string_view tag = text_.substr(start, tag_end - start);
        // An element that comes from entity text has no tag of its own at this position. It counts
        // as `in_source` only if a tag stands here and its name without the prefix equals the
        // parser's local name, as "a" does for `<p:a>`.
        if (tag.starts_with('<')) {
            std::string_view written = lexer::tag_name(tag);
            if (const std::size_t colon = written.find(':'); colon != std::string_view::npos)
                written = written.substr(colon + 1);
            n.in_source = written == local;
        }
        // Only the attributes written in the tag: the DTD's defaults have no
        // source as written, and a large default on many elements would
        // multiply its bytes into the tree.
        const int specified = XML_GetSpecifiedAttributeCount(parser_);
        std::vector<std::string_view> pieces;
        if (n.in_source && specified > 0) {
            for (std::string_view piece : lexer::tag_attributes(tag))
                if (!is_namespace_declaration(piece)) pieces.push_back(piece);
        }
        // Pieces are matched to the parser's attributes by position, which holds only if the
        // counts agree. In `<a xmlns:x="u" b="1" c="2">` the declaration is dropped, two pieces
        // are left and `specified` is 4, so `i` = 2 takes the piece of "c". If they disagree, no
        // name ranges are set.
        const bool ranges = static_cast<int>(pieces.size()) * 2 == specified;
        // All of an element's attributes are added before any child arrives, so they lie side by
        // side in `attrs` and a start and a count describe them.
        n.first_attr = static_cast<std::uint32_t>(tree_->attrs.size());
        for (int i = 0; i < specified && atts[i]; i += 2) {
            XmlTree::Attr a;
            const XmlTree::Name& an = tree_->names[intern(atts[i])];
            a.ns = an.ns;
            a.local = an.local;
            a.value = tree_->store(atts[i + 1]);
            if (ranges) {
                const std::string_view piece = pieces[static_cast<std::size_t>(i / 2)];
                std::size_t len = 0;
                while (len < piece.size() && piece[len] != '=' && piece[len] != ' ' && piece[len] != '\t' &&
                       piece[len] != '\n' && piece[len] != '\r')
                    ++len;
                // The pieces are views into `text_`, so the pointer difference is an offset in the
                // whole text. In `<a b="1">` the name runs from 3 to 4.
                a.name_start = static_cast<std::uint64_t>(piece.data() - text_.data());
                a.name_end = a.name_start + len;
            }
            tree_->attrs.push_back(a);
            ++n.attr_count;
        }
        // The node is appended while its parent is still at the back of `open_`; only then does it
        // become the open element itself.
        open_.push_back({append_node(std::move(n)), XmlTree::kNone});
    }

    void close_element() {
        // Has to run before the pop, while the closing element is still the open one and its last
        // text is pending.
        flush_text();
        XmlTree::Node& n = tree_->nodes[open_.back().node];
        const auto [start, end] = event_range();
        // An end event with an empty range, or an element not in the source, leaves `end` at the
        // end of the start tag.
        if (end > start && n.in_source) n.end = std::max(end, n.start + n.tag_length);
        open_.pop_back();
    }
    static int XMLCALL on_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                          const XML_Char*) {
        // Makes expat stop with XML_ERROR_EXTERNAL_ENTITY_HANDLING, which `failure` reports as an
        // undefined entity.
        return XML_STATUS_ERROR;
    }

    std::uint64_t line() const { return std::max<std::uint64_t>(1, XML_GetCurrentLineNumber(parser_)); }

    // The byte the parser stopped at, clamped to the text.
    std::size_t at() const {
        const XML_Index i = XML_GetCurrentByteIndex(parser_);
        return i < 0 ? 0 : std::min(static_cast<std::size_t>(i), text_.size());
    }

    XmlProblem here(Code c) const { return {line(), code_of(c)}; }

    // Maps expat's error to an outcome and a line. Some codes cover several faults, and for these
    // the text from the byte the parser stopped at, or `seen_start_`, decides.
    XmlProblem failure() const {
        const std::string_view rest = text_.substr(at());
        switch (XML_GetErrorCode(parser_)) {
            case XML_ERROR_TAG_MISMATCH:
            case XML_ERROR_ASYNC_ENTITY:
                return here(Code::MismatchedTag);
            case XML_ERROR_NO_ELEMENTS:
                // Expat uses this error both for a text with no element and for one that ends with
                // elements open; a start event having been seen separates the two.
                if (!seen_start_) return {1, code_of(Code::NoRoot)};
                return {last_line_with_content(text_), code_of(Code::UnexpectedEnd)};
            case XML_ERROR_UNCLOSED_TOKEN:
            case XML_ERROR_UNCLOSED_CDATA_SECTION:
                // The line is that of the last content, so blank lines at the end of the text
                // don't push the report down.
                return {last_line_with_content(text_), code_of(Code::UnexpectedEnd)};
            case XML_ERROR_DUPLICATE_ATTRIBUTE:
                // A prefix declared twice is a namespace fault.
                return here(rest.starts_with("xmlns") ? Code::Other : Code::BadAttribute);
            case XML_ERROR_UNDEFINED_ENTITY:
            case XML_ERROR_BAD_CHAR_REF:
            case XML_ERROR_BINARY_ENTITY_REF:
            case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF:
            case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
                return here(Code::UndefinedEntity);
            case XML_ERROR_INVALID_TOKEN:
                return here(invalid_token());
            case XML_ERROR_SYNTAX:
            case XML_ERROR_PARTIAL_CHAR:
            case XML_ERROR_XML_DECL:
            case XML_ERROR_TEXT_DECL:
                return here(Code::BadCharacter);
            case XML_ERROR_UNBOUND_PREFIX:
                return here(lexer::tag_name(rest).starts_with("xmlns:") ? Code::BadCharacter : Code::Other);
            case XML_ERROR_RECURSIVE_ENTITY_REF:
            case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
                return here(Code::EntitiesTooLarge);
            case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
                // An XML declaration after the root is one out of place.
                if (rest.starts_with("<?xml") && rest.size() > 5 &&
                    (rest[5] == '?' || rest[5] == ' ' || rest[5] == '\t' || rest[5] == '\n' ||
                     rest[5] == '\r'))
                    return here(Code::Other);
                return here(Code::NoRoot);
            default:
                return here(Code::Other);
        }
    }

    // The parser's "invalid token" covers several faults; the byte it
    // stopped at tells them apart.
    Code invalid_token() const {
        const std::size_t i = at();
        if (i < text_.size() && text_[i] == '<') {
            const lexer::XmlToken t = token_at(text_, i);
            const bool tag = t.kind == lexer::TokenKind::StartTag || t.kind == lexer::TokenKind::EmptyTag;
            // In `<a b="<">` the parser stops at 6, inside a tag that starts at 0 and within its
            // quotes, so the value is at fault. A '<' that itself starts the token isn't inside a
            // value.
            if (tag && t.start < i && inside_quotes(text_.substr(t.start, t.end - t.start), i - t.start))
                return Code::BadAttribute;
        }
        // Just after '&' and a name: a reference that doesn't end well.
        std::size_t j = i;
        // Walks back over an unbroken run of name characters. For "&amp x" the stop is at the
        // space, and the walk passes "amp" and meets '&'. A delimiter or the start of the text
        // ends the walk, and the fault is then a bad character.
        while (j > 0) {
            const char c = text_[j - 1];
            if (c == '&') return Code::UndefinedEntity;
            if (c == ';' || c == '<' || c == '>' || c == '"' || c == '\'' || c == ' ' || c == '\t' ||
                c == '\n' || c == '\r')
                break;
            --j;
        }
        return Code::BadCharacter;
    }

    XML_Parser parser_;
    std::string_view text_;
    XmlTree* tree_;
    struct Open {
        std::uint32_t node, last_child;
    };
    std::vector<Open> open_;  // the open elements, the document first
    std::unordered_map<std::string_view, std::uint32_t> name_ids_;
    std::uint32_t pending_text_ = XmlTree::kNone;
    std::string text_buffer_;
    std::size_t depth_ = 0;
    bool seen_start_ = false;
    std::optional<XmlProblem> too_deep_;
};

// One remembered outcome, known by the length and digest of its text; the text isn't kept.
// `filled` stops the initial value from matching before any check has run.
struct LastCheck {
    bool filled = false;
    std::uint64_t length = 0;
    morla_utils::Hash128 digest;
    XmlProblem outcome;
};

// One per thread, so neither needs a lock, and an outcome remembered on one thread isn't seen by
// another.
thread_local LastCheck last_xml_check;
thread_local std::uint64_t checks_run = 0;

}  // namespace

namespace {

// The one driver of the check and of the tree.
XmlProblem check(std::string_view text, XmlTree* tree) {
    // Counted before the scans, so texts they refuse count too, while hits in `xml_problem_cached`
    // don't.
    ++checks_run;
    if (const ScanOutcome s = prescan::xml_prescan(text); s.code != kWellFormed)
        return {offset_line(text, s.offset), s.code};
    if (const ScanOutcome s = entities::xml_entities(text); s.code != kWellFormed)
        return {offset_line(text, s.offset), s.code};
    // Owned here so that the parser is freed on return; the Checker only borrows it and is gone by
    // then.
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(
        XML_ParserCreateNS("UTF-8", xml_reader::kSep), &XML_ParserFree);
    if (!parser) morla_utils::panic("the XML reader could not be created");
    return Checker(parser.get(), text, tree).run();
}

}  // namespace

XmlProblem xml_problem(std::string_view text) { return check(text, nullptr); }

Guarded parse_guarded(std::string_view text) {
    Guarded out;
    XmlTree tree;
    out.problem = check(text, &tree);
    // A tree from a failed check may be half built, so it is dropped. Moving the tree keeps its
    // views valid, as the stored bytes are in heap blocks that don't move.
    if (out.problem.well_formed()) out.tree = std::move(tree);
    return out;
}

std::uint32_t XmlTree::root() const {
    if (nodes.empty()) return kNone;
    // The document can also have comments and processing instructions as children, so the first
    // element is looked for among them.
    for (std::uint32_t c = nodes[0].first_child; c != kNone; c = nodes[c].next_sibling)
        if (nodes[c].kind == Kind::Element) return c;
    return kNone;
}

// Looks at the first child alone: `<a><!--c-->x</a>` gives an empty view although text follows.
std::string_view XmlTree::first_text(const Node& n) const {
    if (n.first_child == kNone) return {};
    const Node& c = nodes[n.first_child];
    return c.kind == Kind::Text ? c.text : std::string_view{};
}

// Copies into blocks that never grow or move, so the views returned stay valid as more is stored.
std::string_view XmlTree::store(std::string_view text) {
    if (text.empty()) return {};
    constexpr std::size_t kBlock = 64 * 1024;
    // Over 16384 bytes, a text gets a block of its own: 20000 bytes do, 16384 still go into a
    // shared block. `next_` and `left_` aren't touched, so the shared block goes on being filled
    // afterwards. It also means that starting a new shared block leaves fewer than 16384 bytes
    // unused.
    if (text.size() > kBlock / 4) {
        blocks_.push_back(std::make_unique<char[]>(text.size()));
        std::memcpy(blocks_.back().get(), text.data(), text.size());
        return {blocks_.back().get(), text.size()};
    }
    if (text.size() > left_) {
        blocks_.push_back(std::make_unique<char[]>(kBlock));
        next_ = blocks_.back().get();
        left_ = kBlock;
    }
    std::memcpy(next_, text.data(), text.size());
    const std::string_view out(next_, text.size());
    next_ += text.size();
    left_ -= text.size();
    return out;
}

namespace {

morla_utils::Hash128 digest_of(std::string_view text) {
    morla_utils::Hasher h;
    h.write_str(text);
    return h.finish128();
}

}  // namespace

XmlProblem xml_problem_cached(std::string_view text) {
    const morla_utils::Hash128 digest = digest_of(text);
    LastCheck& last = last_xml_check;
    // Equal length and digest are taken as the same text. With a single entry, switching between
    // two texts checks again each time.
    if (last.filled && last.length == text.size() && last.digest == digest) return last.outcome;
    const XmlProblem outcome = xml_problem(text);
    last = LastCheck{true, text.size(), digest, outcome};
    return outcome;
}

// Overwrites this thread's entry for a caller that already has the outcome. It must belong to
// `text`, since `xml_problem_cached` will return it without checking again.
void remember_xml_check(std::string_view text, XmlProblem outcome) {
    last_xml_check = LastCheck{true, text.size(), digest_of(text), outcome};
}

std::uint64_t checks_on_this_thread() { return checks_run; }

}  // namespace dorvex_emit::formats::xml::parse
