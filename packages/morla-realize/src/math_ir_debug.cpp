// The math items of every equation of a document, for tools and tests.
#include <map>
#include <optional>

#include "document_debug.hpp"
#include "morla_library/foundations/content/element.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/ir/debug.hpp"
#include "morla_library/math/ir/resolve.hpp"
#include "morla_library/model/document_info.hpp"
#include "morla_realize/realize.hpp"
#include "morla_syntax/lines.hpp"
#include "morla_syntax/source.hpp"

namespace morla_realize {

namespace fnd = morla_library::foundations;
namespace ir = morla_library::math::ir;
using morla_library::math::equation::EquationElem;

namespace {

// "line:column" (1-based) of spans in the world's files.
class Positions {
public:
    explicit Positions(const morla_library::world::World& world) : world_(world) {}

    // An empty string stands for every failure: a span without a file, a file that does not load,
    // a range that is not found. The caller then leaves out the " @" part rather than reporting an
    // error.
    std::string operator()(morla_syntax::Span span) {
        const auto id = morla_syntax::span::span_id(span);
        if (!id) return {};
        auto it = sources_.find(id->raw());
        if (it == sources_.end()) {
            auto src = world_.source(*id);
            std::optional<morla_syntax::Source> kept;
            // A failed load is stored as an empty optional, so the world is asked for each file at
            // most once, whether or not it loads.
            if (src.is_ok()) kept = std::move(src).value();
            it = sources_.emplace(id->raw(), std::move(kept)).first;
        }
        if (!it->second) return {};
        const auto range =
            morla_syntax::source::source_precise_range(*it->second, morla_syntax::PreciseSpan(span));
        if (!range) return {};
        const auto lc = morla_syntax::lines::lines_byte_to_line_column(
            *morla_syntax::source::source_lines(*it->second), range->start);
        if (!lc) return {};
        // The pair counts from zero: (0, 4) is printed as "1:5".
        return std::to_string(lc->first + 1) + ":" + std::to_string(lc->second + 1);
    }

private:
    // Held by reference, so the world has to outlive this object.
    const morla_library::world::World& world_;
    std::map<std::uint16_t, std::optional<morla_syntax::Source>> sources_;
};

// Each equation piece and its tree.
morla_library::diag::SourceResult<std::string> equations_debug(morla_library::engine::Engine& engine,
                                                               const morla_library::world::World& world,
                                                               const std::vector<StyledPiece>& pieces) {
    Positions positions(world);
    // Captures `positions` by reference, so it must not be kept beyond this call. All equations
    // share the one object and with it the loaded sources.
    const ir::SpanPosition position = [&](morla_syntax::Span s) { return positions(s); };
    std::string out;
    std::size_t n = 0;
    for (const StyledPiece& piece : pieces) {
        // Only equations advance `n`: for the pieces text, equation, text, equation the headings
        // are #1 and #2.
        if (!piece.elem().is<EquationElem>()) continue;
        const auto& eq = piece.elem().as<EquationElem>();
        // Read through the piece's own chain, so a value set by a style counts as well as one set
        // on the element.
        const bool block = fnd::element::get_resolved<&EquationElem::block>(eq, piece.chain());
        out += "equation #" + std::to_string(++n) + (block ? " block" : " inline");
        const std::string at = position(piece.elem().span());
        if (!at.empty()) out += " @" + at;
        out += '\n';
        // Each equation gets its own arenas, declared before `root` so that they are destroyed
        // after it. The tree is printed within the same iteration, while they still exist.
        RealizeArenas math_arenas;
        // A failure here ends the whole call with that error, and the text of the earlier
        // equations is discarded.
        MORLA_TRY_ASSIGN(
            ir::MathItem root,
            ir::create_math_ir(piece.elem(), engine, morla_library::introspection::locator::Locator(),
                               math_arenas, piece.chain()));
        out += ir::math_ir_debug(root, position);
    }
    return out;
}

}  // namespace

morla_library::diag::SourceResult<std::string> math_ir_document_debug(
    const morla_library::engine::Routines& routines, const morla_library::world::World& world,
    morla_library::diag::Sink& sink, const fnd::content::Content& content) {
    // The pieces and the engine come from the callback's arguments; only `world` is captured, by
    // reference.
    return debug_document_pieces(
        routines, world, sink, content,
        [&](morla_library::engine::Engine& engine,
            const std::vector<StyledPiece>& pieces) -> morla_library::diag::SourceResult<std::string> {
            return equations_debug(engine, world, pieces);
        });
}

}  // namespace morla_realize
