// Realisation for the HTML target, pass after pass, and the tree's dump.
#include "morla/html_document.hpp"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morla/compile.hpp"
#include "morla/document.hpp"
#include "morla_eval/lib.hpp"
#include "morla_html/elem.hpp"
#include "morla_html/footnotes.hpp"
#include "morla_html/introspector.hpp"
#include "morla_html/rules.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/runtime/realize.hpp"
#include "morla_library/foundations/value/repr.hpp"
#include "morla_library/introspection/locator.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/layout/container.hpp"
#include "morla_library/library.hpp"
#include "morla_library/model/document_info.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"
#include "morla_timing/timing.hpp"

namespace morla {

namespace diag = morla_library::diag;
namespace engine = morla_library::engine;
namespace fnd = morla_library::foundations;
namespace isp = morla_library::introspection::introspector;
namespace rz = morla_library::realize;
using fnd::content::Content;
using morla_html::HtmlElem;

namespace {

// One HTML element whose body is realised: its children are finished
// contents or other nodes, which come later in the node list.
struct Node {
    Content elem;  // the element as realisation gave it
    // Borrowed, not owned: expand and assemble both read styles through it, so the chain must live
    // until assemble has run. The root, node 0, leaves it null and is never put on the work list.
    const rz::StyleChain* chain = nullptr;
    // Kept in the order of the pieces. An index holds the place of a node not yet realised, so the
    // order in which nodes are expanded cannot change the order of the output.
    std::vector<std::variant<Content, std::size_t>> children;
    // Located elements this node stands inside, itself included: an
    // element that shows itself inside itself (an outline in a heading it
    // lists) nests without end.
    std::size_t located_depth = 0;
    // A block, whose body's pieces take its place in its parent; whether a
    // start tag came right before it.
    bool splice = false;
    bool start_before = false;
};

// As deep as shown elements nest in paged output.
constexpr std::size_t kMaxLocatedDepth = engine::Route::kMaxShowRuleDepth;

// Works in two phases over one flat node list: bodies are realised and their pieces placed as new
// nodes, then assemble folds the list back into one content. Nodes refer to each other by index
// because the vector may move its elements as it grows. A builder serves one build, since assemble
// empties the nodes and take_input empties the record of elements.
class TreeBuilder {
public:
    TreeBuilder(engine::Engine& e, rz::RealizeArenas& arenas) : e_(e), arenas_(arenas) {}

    // The tree of the document's pieces: nodes are realised breadth by
    // work list, never by recursion, so nesting costs no stack.
    diag::SourceResult<Content> build(std::vector<rz::StyledPiece> pieces) {
        // Node 0 holds the top-level pieces and has no element of its own; assemble turns it into
        // a plain sequence.
        nodes_.push_back(Node{Content::empty(), nullptr, {}, 0, false, false});
        MORLA_TRY(place(0, pieces));
        while (!work_.empty()) {
            const std::size_t index = work_.back();
            work_.pop_back();
            MORLA_TRY(expand(index));
        }
        return assemble();
    }

    // Call after build, which fills the input while it places pieces. The move leaves the
    // builder's own record spent.
    isp::PagedIntrospectorInput take_input() { return std::move(input_); }

private:
    // Realises an element's body under its chain.
    diag::SourceResult<void> expand(std::size_t index) {
        // A copy, so it stays valid whatever place does to nodes_: appending can reallocate the
        // list and end any reference into it.
        const Content elem = nodes_[index].elem;
        const rz::StyleChain& chain = *nodes_[index].chain;
        if (nodes_[index].splice) {
            morla_library::introspection::locator::SiblingLocator locator{
                morla_library::introspection::locator::Locator(locator_key(elem, index), nullptr)};
            rz::ContainerKind kind = rz::ContainerKind::Block;
            // Needs no check: place makes a splice node only for a block whose body is set and of
            // the Content kind.
            const auto& body = *elem.as<morla_library::layout::container::BlockElem>().body;
            MORLA_TRY_ASSIGN(std::vector<rz::StyledPiece> pieces,
                             e_.routines_ref().realize(rz::RealizeMode::container_body(kind), e_, locator,
                                                       arenas_, body->content(), chain));
            // The start tag seen before the block is handed on, so that it counts for the first
            // element inside. The block itself leaves no element in the tree.
            return place(index, pieces, nodes_[index].start_before);
        }
        const HtmlElem& html = elem.as<HtmlElem>();
        const std::optional<morla_html::HtmlBody> body = morla_html::body_resolved(html, chain);
        // There are two ways to have nothing to realise: no body at all, or a body that is set but
        // empty. Either way the node gets no children, and assemble resolves the body again to
        // tell the two apart.
        if (!body || !*body) return {};
        const bool inline_body = morla_html::is_listed_tag(html.tag.name) || html.tag.name == kParagraph;
        morla_library::introspection::locator::SiblingLocator locator{
            morla_library::introspection::locator::Locator(locator_key(elem, index), nullptr)};
        rz::ContainerKind kind = rz::ContainerKind::Block;
        MORLA_TRY_ASSIGN(std::vector<rz::StyledPiece> pieces,
                         e_.routines_ref().realize(inline_body ? rz::RealizeMode::paragraph()
                                                               : rz::RealizeMode::container_body(kind),
                                                   e_, locator, arenas_, **body, chain));
        return place(index, pieces);
    }

    // Distinct sibling keys for every body realised in one pass.
    static morla_utils::Hash128 locator_key(const Content& elem, std::size_t index) {
        morla_utils::Hasher h;
        h.write_u64(elem.span().raw());
        // The span alone would not do, as two elements made from one place in the source share it.
        // At nodes 3 and 4 they still get different keys. Node numbers follow the order of
        // placing, so a pass that yields the same pieces yields the same keys.
        h.write_u64(index);
        return h.finish128();
    }

    // `after_start`: a start tag came right before the pieces (a block's).
    diag::SourceResult<void> place(std::size_t parent, std::vector<rz::StyledPiece>& pieces,
                                   bool after_start = false) {
        // Blocks give their bodies' pieces in their place, in order.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const rz::StyledPiece& p = pieces[i];
            const Content& c = *p.content;
            if (morla_library::introspection::tag::is_tag_content(c)) {
                for (const auto& shared : morla_library::introspection::tag::content_tags(c)) {
                    const auto& tag = *shared;
                    // The last tag decides: a start followed by an end leaves false, an end
                    // followed by a start leaves true. The flag then carries over to the next
                    // piece that is not a tag.
                    after_start = tag.kind() == morla_library::introspection::tag::Tag::Kind::Start;
                    if (tag.kind() != morla_library::introspection::tag::Tag::Kind::Start) continue;
                    if (!tag.elem() || !tag.marks.findable) continue;
                    // The position stays at its default, since nothing here is laid out on a page.
                    input_.elements.push_back(isp::PagedElement{*tag.elem(), isp::PagedPosition{}, 0,
                                                                std::nullopt, tag.location()});
                }
                // Tags stay in the tree as children, where the dump later looks up anchors from
                // them.
                nodes_[parent].children.emplace_back(c);
                continue;
            }
            if (const auto* block = c.to_packed<morla_library::layout::container::BlockElem>()) {
                // Only a block with content to realise is taken apart. One without a body, or with
                // a body of another kind, falls through and is kept whole as a finished piece.
                if (block->body && *block->body &&
                    (*block->body)->kind() == morla_library::layout::BlockBody::Kind::Content) {
                    // Read before the append, so it is the new node's index and greater than the
                    // parent's. Assemble relies on that order.
                    const std::size_t index = nodes_.size();
                    nodes_.push_back(Node{c,
                                          p.styles,
                                          {},
                                          nodes_[parent].located_depth,
                                          true,
                                          after_start});
                    nodes_[parent].children.emplace_back(index);
                    work_.push_back(index);
                    after_start = false;
                    continue;
                }
            }
            if (c.is<HtmlElem>()) {
                // An element that carries its own location is recorded here, whether or not a tag
                // came before it.
                if (const auto loc = c.location())
                    input_.elements.push_back(
                        isp::PagedElement{c, isp::PagedPosition{}, 0, std::nullopt, *loc});
                // A start tag right before the element adds one level: under a parent at depth 3
                // it gets 4, and without the tag it keeps 3. Plain nesting therefore does not use
                // up the limit.
                const std::size_t depth = nodes_[parent].located_depth + (after_start ? 1 : 0);
                // Without this check an element that shows itself would keep feeding the work list
                // and build would not end. A depth equal to the limit still passes.
                if (depth > kMaxLocatedDepth) {
                    return morla_utils::err(diag::error_at_span_list_lib(
                        c.span(),
                        diag::HintedString(morla_utils::CompactStr("maximum show rule depth exceeded"),
                                           {"maybe a show rule matches its own output",
                                            "maybe there are too deeply nested elements"})));
                }
                const std::size_t index = nodes_.size();
                nodes_.push_back(Node{c, p.styles, {}, depth, false, false});
                after_start = false;
                nodes_[parent].children.emplace_back(index);
                work_.push_back(index);
                continue;
            }
            nodes_[parent].children.emplace_back(c);
            // Any such piece uses up the start tag: with text between a tag and an element, the
            // tag is no longer right before the element.
            after_start = false;
        }
        return {};
    }

    // Children before parents: they come later in the node list. A block's
    // pieces go into its parent in its place.
    Content assemble() {
        // Results by node index: done holds the finished element of an ordinary node, spliced the
        // loose children of a block.
        std::vector<Content> done(nodes_.size(), Content::empty());
        std::vector<morla_utils::CowVec<Content>> spliced(nodes_.size());
        // The test reads i before lowering it, so 3 nodes are visited as 2, 1, 0, and a child is
        // finished by the time its parent asks for it.
        for (std::size_t i = nodes_.size(); i-- > 0;) {
            Node& node = nodes_[i];
            morla_utils::CowVec<Content> children;
            children.reserve(node.children.size());
            for (auto& child : node.children) {
                if (auto* c = std::get_if<Content>(&child)) {
                    children.push_back(std::move(*c));
                } else if (const std::size_t k = std::get<std::size_t>(child); nodes_[k].splice) {
                    // Text, a block of two pieces and text become four children in that order.
                    // Nested blocks flatten the same way, because the inner one has already been
                    // joined into the outer.
                    for (const Content& x : spliced[k]) children.push_back(x);
                    spliced[k] = {};
                } else {
                    // A node has one parent, so its result can be moved out rather than copied.
                    children.push_back(std::move(done[k]));
                }
            }
            if (i == 0) {
                done[0] = fnd::content::sequence_new(std::move(children));
                break;
            }
            if (node.splice) {
                spliced[i] = std::move(children);
                // Lets go of the content early but keeps splice true: the parent is handled later
                // and still reads that flag to choose between the two result lists.
                node = Node{Content::empty(), nullptr, {}, 0, true, false};
                continue;
            }
            // Starts from the element as realised, so its tag and css carry over; the attributes
            // and body are replaced with what the chain gives.
            HtmlElem html = node.elem.as<HtmlElem>();
            html.attrs = morla_html::attrs_resolved(html, *node.chain);
            // Asks what expand asked, of the same element and chain, so the children are used just
            // when there was a body to realise.
            if (const auto body = morla_html::body_resolved(html, *node.chain); body && *body) {
                html.body = morla_html::HtmlBody(fnd::content::sequence_new(std::move(children)));
            } else {
                // Either no body or one that is set but empty. The difference is kept because the
                // dump ends the two differently.
                html.body = body;
            }
            Content out = fnd::content::content_new(std::move(html));
            // The content is newly made, so span and location are put back by hand. Without the
            // location the dump could not look up the element's anchor.
            out.set_span(node.elem.span());
            if (const auto loc = node.elem.location()) out.set_location(*loc);
            done[i] = std::move(out);
            node = Node{Content::empty(), nullptr, {}, 0, false, false};
        }
        return std::move(done[0]);
    }

    static constexpr morla_utils::pico::PicoStr kParagraph = morla_utils::pico::pico_intern_static("p");

    // Both references are borrowed and must outlive the builder.
    engine::Engine& e_;
    rz::RealizeArenas& arenas_;
    std::vector<Node> nodes_;
    std::vector<std::size_t> work_;
    isp::PagedIntrospectorInput input_;
};

// The standard library with the `html` module, for the system's routines.
const morla_eval::Library& html_library() {
    struct Built {
        morla_library::library::Library global;
        morla_eval::Library library;
    };
    // Built once and never freed, so pointers to the library stay good until the process ends,
    // even while other statics are being destroyed.
    static const Built* const kBuilt = [] {
        morla_library::library::LibraryBuilder builder;
        builder.routines = &system_routines();
        morla_utils::bitset::bitset_insert(builder.features.bits, morla_library::library::Features::kHtml);
        auto* b = new Built{morla_library::library::build_global_module(builder), {}};
        // Filled in only after the global library has reached its final place on the heap, since
        // the scopes are taken from that object.
        b->library.scopes = b->global.scopes();
        b->library.routines = &system_routines();
        return b;
    }();
    return kBuilt->library;
}

}  // namespace

// Runs one step per pass: realise the root, build the tree, then give the loop an introspector
// over the elements found. The step overwrites the document, so the last pass to finish is the one
// returned; an error from the loop returns no document.
diag::SourceResult<HtmlDocument> realize_html_document(const morla_library::world::World& world,
                                                       const Content& content, diag::Sink& sink) {
    MORLA_TIMING_SCOPE("html realize");
    Content root =
        fnd::content::content_concat(content, fnd::content::content_new(morla_html::FootnoteContainer{}));
    // The style is laid over the content and the footnote container together, so both are realised
    // with the HTML target in force.
    root = fnd::styles::content_styled_with_map(
        std::move(root), fnd::styles::styles_from_one(
                             fnd::element::property<fnd::content::TargetElem, 0>(fnd::target::Target::Html)));
    HtmlDocument document{Content::empty(), nullptr};
    const LayoutStep step =
        [&](engine::Engine& e) -> diag::SourceResult<std::shared_ptr<const Introspector>> {
        // Declared before the pieces and the builder, so it outlives both. Nodes point at the
        // style chains that came with the pieces, and are done with them once build returns.
        rz::RealizeArenas arenas;
        morla_library::introspection::locator::SiblingLocator locator{
            morla_library::introspection::locator::Locator()};
        morla_library::model::DocumentInfo info;
        MORLA_TRY_ASSIGN(std::vector<rz::StyledPiece> pieces,
                         e.routines_ref().realize(rz::RealizeMode::document_root(info), e, locator, arenas,
                                                  root, rz::StyleChain()));
        TreeBuilder builder(e, arenas);
        MORLA_TRY_ASSIGN(document.tree, builder.build(std::move(pieces)));
        // The input is complete only after build. The introspector is shared: the loop gets it as
        // the pass's result, and the document keeps it for the dump.
        document.introspector = std::make_shared<morla_html::HtmlIntrospector>(builder.take_input());
        return std::shared_ptr<const Introspector>(document.introspector);
    };
    MORLA_TRY(run_compile_loop(world, sink, step));
    return document;
}

namespace {

bool is_text_run_piece(const Content& c) {
    return c.is<morla_library::text::TextElem>() || c.is<morla_library::text::SpaceElem>();
}

// Tags inside a run of text do not break it.
bool continues_text_run(const Content& c) {
    return is_text_run_piece(c) || morla_library::introspection::tag::is_tag_content(c);
}

// Prints a line for each element, text run or other content, indented by depth. Links are
// collected over the whole tree first, because an anchor is shown only if some link points at it,
// and that link may come later. Frames point into the tree, which must outlive the run.
class Dumper {
public:
    explicit Dumper(const morla_html::HtmlIntrospector* introspector) : introspector_(introspector) {}

    std::string run(const Content& tree) {
        collect_links(tree);
        walk(tree);
        // Moves the text out, so a Dumper is good for one run.
        return std::move(out_);
    }

private:
    // One of two kinds of work. With run_in null it is a content to print; otherwise it is the
    // children of that sequence from run_start up to, but not including, run_end, and content is
    // null.
    struct Frame {
        const Content* content;
        std::size_t depth;
        std::size_t run_end = 0;  // past the last piece of a text run
        const fnd::content::SequenceElem* run_in = nullptr;
        std::size_t run_start = 0;
    };

    // The anchors links point at ("#a" addresses).
    void collect_links(const Content& tree) {
        std::vector<const Content*> stack{&tree};
        while (!stack.empty()) {
            const Content& c = *stack.back();
            stack.pop_back();
            if (const auto* seq = c.to_packed<fnd::content::SequenceElem>()) {
                for (const Content& child : seq->children) stack.push_back(&child);
            } else if (const auto* html = c.to_packed<HtmlElem>()) {
                if (html->attrs) {
                    for (const auto& a : *html->attrs) {
                        // An address of "#intro" stores "intro"; one without the leading mark is
                        // passed over.
                        if (a.name == kHref && a.value.view().starts_with("#"))
                            linked_.insert(std::string(a.value.view().substr(1)));
                    }
                }
                if (html->body && *html->body) stack.push_back(&**html->body);
            }
        }
    }

    // Depth first with an explicit stack, so nesting costs no stack.
    void walk(const Content& tree) {
        std::vector<Frame> stack{{&tree, 0}};
        while (!stack.empty()) {
            // Copied out, because popping and the later pushes would end a reference into the
            // stack.
            const Frame f = stack.back();
            stack.pop_back();
            if (f.run_in) {
                text_line(*f.run_in, f.run_start, f.run_end, f.depth);
                continue;
            }
            const Content& c = *f.content;
            if (const auto* seq = c.to_packed<fnd::content::SequenceElem>()) {
                const auto& kids = seq->children;
                std::vector<Frame> items;
                for (std::size_t i = 0; i < kids.size(); ++i) {
                    if (!is_text_run_piece(kids[i])) {
                        // Same depth as the sequence itself: only an element's body adds a level.
                        items.push_back({&kids[i], f.depth});
                        continue;
                    }
                    // A run takes in the tags between its texts but not those after the last one.
                    // For text, tag, space, tag, element, j runs to 4 and steps back to 3, so the
                    // run is children 0 to 2. The second tag gets its own frame, and its anchor
                    // lands on the element's line rather than the text's. Stepping back ends at i
                    // + 1 at the latest, as child i is text.
                    std::size_t j = i;
                    while (j < kids.size() && continues_text_run(kids[j])) ++j;
                    while (!is_text_run_piece(kids[j - 1])) --j;
                    items.push_back({nullptr, f.depth, j, seq, i});
                    i = j - 1;
                }
                // Pushed last to first, so the first child comes off the stack first and all it
                // holds is printed before the second.
                for (std::size_t i = items.size(); i-- > 0;) stack.push_back(items[i]);
                continue;
            }
            // Reached by text that is not a child of a sequence, such as a single text that is an
            // element's whole body.
            if (is_text_run_piece(c)) {
                indent(f.depth);
                out_ += morla_library::foundations::repr::string_repr(run_text(&c, 1));
                end_line();
                continue;
            }
            if (morla_library::introspection::tag::is_tag_content(c)) {
                // Tags print no line of their own; an anchor found here waits in pending_ until
                // the next line ends.
                note_tags(c);
                continue;
            }
            const auto* html = c.to_packed<HtmlElem>();
            if (!html) {
                indent(f.depth);
                // Content of another kind is named but not entered, so what it holds is not
                // printed.
                out_ += c.elem().name;
                end_line();
                continue;
            }
            if (const auto loc = c.location()) note_anchor(*loc);
            indent(f.depth);
            element_open(*html);
            end_line();
            if (html->body && *html->body) stack.push_back({&**html->body, f.depth + 1});
        }
    }

    std::string run_text(const Content* first, std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) {
            if (const auto* t = first[i].to_packed<morla_library::text::TextElem>()) {
                text += t->text.view();
            } else if (first[i].is<morla_library::text::SpaceElem>()) {
                text += ' ';
            } else {
                // A tag inside the run adds no text, but its anchor goes on the run's line.
                note_tags(first[i]);
            }
        }
        return text;
    }

    void note_tags(const Content& c) {
        for (const auto& shared : morla_library::introspection::tag::content_tags(c)) {
            if (shared->kind() == morla_library::introspection::tag::Tag::Kind::Start)
                note_anchor(shared->location());
        }
    }

    void text_line(const fnd::content::SequenceElem& seq, std::size_t start, std::size_t end,
                   std::size_t depth) {
        indent(depth);
        out_ += morla_library::foundations::repr::string_repr(run_text(&seq.children[start], end - start));
        end_line();
    }

    void element_open(const HtmlElem& html) {
        out_ += '<';
        out_ += morla_utils::pico::pico_resolve(html.tag.name).view();
        if (html.attrs) {
            for (const auto& a : *html.attrs) {
                out_ += ' ';
                out_ += morla_utils::pico::pico_resolve(a.name).view();
                out_ += '=';
                out_ += morla_library::foundations::repr::string_repr(a.value.view());
            }
        }
        // The properties are printed as one attribute after the others: color red and margin 0
        // give the value "color: red; margin: 0".
        if (!html.css.empty()) {
            std::string style;
            for (const auto& p : html.css) {
                if (!style.empty()) style += "; ";
                style += p.name;
                style += ": ";
                style += p.value.view();
            }
            out_ += " style=";
            out_ += morla_library::foundations::repr::string_repr(style);
        }
        // Asks only whether a body is set, so an element with an empty body still ends like an
        // opening tag. The short form is for one with no body at all.
        out_ += (html.body ? ">" : "/>");
    }

    void note_anchor(morla_library::introspection::location::Location loc) {
        if (!introspector_) return;
        const auto anchor = introspector_->anchor(loc);
        // Kept only if a collected link names it. One name is held at a time, a later one
        // replacing one still waiting.
        if (anchor && linked_.contains(std::string(anchor->view()))) pending_ = std::string(anchor->view());
    }

    void end_line() {
        // A line for an element with the linked anchor intro ends in " #intro". The reset keeps
        // the name off the lines after it.
        if (pending_) {
            out_ += " #";
            out_ += *pending_;
            pending_.reset();
        }
        out_ += '\n';
    }

    // Past kMaxIndent levels the depth is written as a number: a deep tree
    // would otherwise print a quadratic amount of spaces.
    void indent(std::size_t depth) {
        // Depth 3 gives 6 spaces and depth 100 gives 200. Depth 101 gives the same 200 and then
        // "[101] ".
        out_.append(2 * std::min(depth, kMaxIndent), ' ');
        if (depth > kMaxIndent) {
            out_ += '[';
            out_ += std::to_string(depth);
            out_ += "] ";
        }
    }

    static constexpr std::size_t kMaxIndent = 100;
    static constexpr morla_utils::pico::PicoStr kHref = morla_utils::pico::pico_intern_static("href");

    // May be null, and then no anchors are printed.
    const morla_html::HtmlIntrospector* introspector_;
    std::unordered_set<std::string> linked_;
    std::string out_;
    std::optional<std::string> pending_;
};

}  // namespace

std::string html_tree_dump(const HtmlDocument& document) {
    return Dumper(document.introspector.get()).run(document.tree);
}

diag::SourceResult<std::string> html_document_debug(const morla_library::world::World& world,
                                                    const morla_syntax::Source& source, diag::Sink& sink) {
    const engine::Route route;
    // Evaluated here rather than through evaluate_document, which brings its own library: the
    // source must see the one with the html module.
    MORLA_TRY_ASSIGN(fnd::module::Module module,
                     morla_eval::eval(world, html_library(), morla_eval::Traced(), sink, route, source));
    MORLA_TRY_ASSIGN(HtmlDocument document, realize_html_document(world, module.content(), sink));
    return html_tree_dump(document);
}

}  // namespace morla
