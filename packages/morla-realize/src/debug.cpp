// The developer's view of realisation's output.
#include <unordered_map>

#include "document_debug.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_library/model/document_info.hpp"
#include "morla_library/text/text.hpp"
#include "morla_realize/realize.hpp"

namespace morla_realize {

namespace fnd = morla_library::foundations;
using morla_library::introspection::tag::Tag;

namespace {

// Element names with their content fields, and text in quotes: what the
// structure of a piece is, without the settings realisation filled in.
void compact(const fnd::content::Content& c, std::string& out) {
    // Text is copied as it stands, quotes and line breaks included; `pieces_debug` turns the line
    // breaks into a visible backslash and n afterwards.
    if (const auto* t = c.to_packed<morla_library::text::TextElem>()) {
        out += '"';
        out += t->text.view();
        out += '"';
        return;
    }
    // A sequence has no name of its own here: it prints as its children in braces, one space
    // between them, so an empty one gives {}.
    if (const auto* seq = c.to_packed<fnd::content::SequenceElem>()) {
        out += '{';
        bool first = true;
        for (const fnd::content::Content& child : seq->children) {
            if (!first) out += ' ';
            first = false;
            compact(child, out);
        }
        out += '}';
        return;
    }
    // The name and the tight or wide mark go straight to `out` while nested content gathers in
    // `parts`. The mark thus follows the name even when its field is visited after the content.
    out += c.elem().name;
    std::string parts;
    fnd::content::content_for_each_set_field(c, [&](const fnd::content::FieldRecord& f, fnd::Value v) {
        if (f.name == "tight" && v.kind() == fnd::ValueKind::Bool) {
            out += v.as_bool() ? "(tight)" : "(wide)";
        } else if (v.kind() == fnd::ValueKind::Content) {
            parts += parts.empty() ? "" : " ";
            compact(v.as_content(), parts);
        } else if (v.kind() == fnd::ValueKind::Array) {
            // Array items that are not content are passed over, and so are fields of other kinds,
            // so a changed number or string does not show in the output.
            for (const fnd::Value& item : v.as_array()) {
                if (item.kind() != fnd::ValueKind::Content) continue;
                parts += parts.empty() ? "" : " ";
                compact(item.as_content(), parts);
            }
        }
    });
    // An element named list with tight set to true and an array of the texts a and b gives
    // list(tight)["a" "b"]; without nested content the brackets are left out.
    if (!parts.empty()) out += "[" + parts + "]";
}

}  // namespace

std::string pieces_debug(std::span<const StyledPiece> pieces) {
    // Locations are numbered in order of appearance: their bits say nothing.
    std::unordered_map<std::uint64_t, std::size_t> numbers;
    // The size is read before the insertion, so the first location gets 1 and the next new one 2.
    // A location seen before keeps its number, which is how an end tag shows the start it belongs
    // to.
    auto number = [&](const Tag& tag) {
        return numbers.try_emplace(tag.location().hash().lo, numbers.size() + 1).first->second;
    };
    std::string out;
    for (const StyledPiece& p : pieces) {
        // Holds the end of the line, line break included, so it must be added last. Each tag of a
        // run repeats it, as they share the piece's chain.
        std::string chain;
        const fnd::styles::Styles styles = fnd::styles::style_chain_flatten(p.chain());
        if (!styles.empty()) {
            chain += "  ";
            chain += fnd::styles::styles_debug(styles);
        }
        chain += '\n';
        // A run of tags prints as its tags, a line each.
        if (morla_library::introspection::tag::is_tag_content(*p.content)) {
            for (const auto& shared : morla_library::introspection::tag::content_tags(*p.content)) {
                const Tag& tag = *shared;
                if (tag.kind() == Tag::Kind::Start) {
                    out += "start ";
                    // A start tag without an element prints a question mark in place of the name.
                    out += tag.elem() ? tag.elem()->elem().name : std::string_view("?");
                } else {
                    out += "end";
                }
                out += " #" + std::to_string(number(tag));
                out += chain;
            }
            continue;
        }
        std::string text;
        compact(*p.content, text);
        // Only the piece's own text is escaped, which keeps text with line breaks from splitting
        // it over several lines; the break in `chain` still ends the line.
        for (char c : text) {
            if (c == '\n') {
                out += "\\n";
            } else {
                out += c;
            }
        }
        out += chain;
    }
    return out;
}

morla_library::diag::SourceResult<std::string> debug_document_pieces(
    const morla_library::engine::Routines& routines, const morla_library::world::World& world,
    morla_library::diag::Sink& sink, const fnd::content::Content& content,
    const std::function<morla_library::diag::SourceResult<std::string>(
        morla_library::engine::Engine&, const std::vector<StyledPiece>&)>& print) {
    // The caller's routines are const, so realisation is installed in a copy. The engine points to
    // that copy, so a printer must not keep the engine after it returns.
    morla_library::engine::Routines with_realize = routines;
    install_realize(with_realize);
    morla_library::engine::Route route;
    morla_library::engine::Engine engine;
    engine.routines = &with_realize;
    engine.world = world;
    engine.sink = sink;
    engine.route = route;
    morla_library::introspection::locator::SiblingLocator locator{
        morla_library::introspection::locator::Locator()};
    // Declared before the pieces and so destroyed after them: pieces refer to their content by
    // pointer, and what they point to has to last until `print` is done.
    RealizeArenas arenas;
    morla_library::model::DocumentInfo info;
    // A failed realisation returns its errors here, and `print` is not called.
    MORLA_TRY_ASSIGN(std::vector<StyledPiece> pieces,
                     realize(RealizeMode::document_root(info), engine, locator, arenas, content,
                             fnd::styles::StyleChain()));
    return print(engine, pieces);
}

morla_library::diag::SourceResult<std::string> realize_document_debug(
    const morla_library::engine::Routines& routines, const morla_library::world::World& world,
    morla_library::diag::Sink& sink, const fnd::content::Content& content) {
    // This printer ignores the engine and returns plain text, so an error result can come only
    // from realisation.
    return debug_document_pieces(
        routines, world, sink, content,
        [](morla_library::engine::Engine&, const std::vector<StyledPiece>& pieces)
            -> morla_library::diag::SourceResult<std::string> { return pieces_debug(pieces); });
}

}  // namespace morla_realize
