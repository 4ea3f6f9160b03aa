// Which element types answer the marker capabilities, and that they answer
// nothing they were not given.
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/content/content.hpp"
#include "morla_library/foundations/content/content_elems.hpp"
#include "morla_library/math/attach.hpp"
#include "morla_library/math/equation.hpp"
#include "morla_library/math/frac.hpp"
#include "morla_library/math/lr.hpp"
#include "morla_library/math/math.hpp"
#include "morla_library/math/matrix.hpp"
#include "morla_library/math/root.hpp"
#include "morla_library/model/emph.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/figure.hpp"
#include "morla_library/model/heading.hpp"
#include "morla_library/model/link.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/model/par.hpp"
#include "morla_library/model/reference.hpp"
#include "morla_library/model/strong.hpp"
#include "morla_library/model/terms.hpp"
#include "morla_library/text/raw.hpp"
#include "morla_library/text/space.hpp"
#include "morla_library/text/text.hpp"

namespace {

namespace fc = morla_library::foundations::content;
namespace m = morla_library::model;
namespace mt = morla_library::math;
using fc::element_of;
using fc::ElementRecord;

// One expected line of the table: the element type and whether it answers each of the three
// markers. The pointer is the address of the type's record, which later serves to recognise the
// type.
struct Row {
    const ElementRecord* elem;
    bool not_labellable;
    bool taggable;
    bool math_like;
};

// The table states the absent markers as well as the present ones, so a marker given to the wrong
// type fails too. No row expects more than one marker, and the last three expect none. An element
// type that gains or loses a marker needs its row changed here.
TEST(Capabilities, MarkersByElementType) {
    const std::vector<Row> rows = {
        {&element_of<morla_library::text::SpaceElem>(), true, false, false},
        {&element_of<m::par::ParbreakElem>(), true, false, false},
        {&element_of<m::par::ParElem>(), false, true, false},
        {&element_of<m::strong::StrongElem>(), false, true, false},
        {&element_of<m::emph::EmphElem>(), false, true, false},
        {&element_of<m::reference::RefElem>(), false, true, false},
        {&element_of<m::list::ListItem>(), false, true, false},
        {&element_of<m::enum_::EnumItem>(), false, true, false},
        {&element_of<m::terms::TermItem>(), false, true, false},
        {&element_of<m::heading::HeadingElem>(), false, true, false},
        {&element_of<m::figure::FigureElem>(), false, true, false},
        {&element_of<m::figure::FigureCaption>(), false, true, false},
        {&element_of<morla_library::text::RawElem>(), false, true, false},
        {&element_of<morla_library::text::RawLine>(), false, true, false},
        {&element_of<mt::equation::EquationElem>(), false, true, false},
        {&element_of<mt::AlignPointElem>(), false, false, true},
        {&element_of<mt::lr::LrElem>(), false, false, true},
        {&element_of<mt::frac::FracElem>(), false, false, true},
        {&element_of<mt::root::RootElem>(), false, false, true},
        {&element_of<mt::attach::AttachElem>(), false, false, true},
        {&element_of<mt::attach::PrimesElem>(), false, false, true},
        {&element_of<mt::matrix::MatElem>(), false, false, true},
        {&element_of<m::link::LinkElem>(), false, false, false},
        {&element_of<morla_library::text::TextElem>(), false, false, false},
        {&element_of<fc::SequenceElem>(), false, false, false},
    };
    for (const Row& r : rows) {
        // The rows share the same check lines, so a failure would not tell which element it
        // concerns without the name in the trace.
        SCOPED_TRACE(r.elem->name);
        // capability_of gives null for a capability the type does not answer. Comparing that with
        // the expected flag checks both directions in one line.
        EXPECT_EQ(r.elem->capability_of<fc::NotLabellable>() != nullptr, r.not_labellable);
        EXPECT_EQ(r.elem->capability_of<fc::Taggable>() != nullptr, r.taggable);
        EXPECT_EQ(r.elem->capability_of<fc::MathLike>() != nullptr, r.math_like);
        // Raw, headings, figures and equations bring show-set styles; raw,
        // figures, captions, headings, references and equations synthesize.
        const bool raw = r.elem == &element_of<morla_library::text::RawElem>();
        // Types are told apart by the address of their record, which works because element_of
        // returns a reference to the same record for the same type.
        const bool figure = r.elem == &element_of<m::figure::FigureElem>();
        const bool heading = r.elem == &element_of<m::heading::HeadingElem>();
        const bool caption = r.elem == &element_of<m::figure::FigureCaption>();
        const bool equation = r.elem == &element_of<mt::equation::EquationElem>();
        // This is an equality, not an implication: a type outside these four that brings show-set
        // styles fails as well.
        EXPECT_EQ(r.elem->capability_of<fc::ShowSettable>() != nullptr, raw || figure || heading || equation);
        const bool ref = r.elem == &element_of<m::reference::RefElem>();
        // The set is wider than the one above by captions and references, which synthesize but
        // bring no show-set styles. A paragraph, for example, is expected to answer neither.
        EXPECT_EQ(r.elem->capability_of<fc::Synthesizable>() != nullptr,
                  raw || figure || caption || heading || ref || equation);
    }
}

// A type can hold several capabilities at once, and a marker must join the others rather than
// replace them. The four types checked here each have a marker in the table above: the space is
// not labellable, and the heading, strong and raw elements are taggable.
TEST(Capabilities, AddingMarkersKeepsTheOtherCapabilities) {
    // The space still gives its plain text; the heading stays locatable.
    EXPECT_NE(element_of<morla_library::text::SpaceElem>().capability_of<fc::PlainText>(), nullptr);
    // The heading is the fullest case: besides being locatable it is taggable, brings show-set
    // styles and synthesizes.
    EXPECT_NE(element_of<m::heading::HeadingElem>().capability_of<fc::Locatable>(), nullptr);
    EXPECT_NE(element_of<m::strong::StrongElem>().capability_of<fc::Locatable>(), nullptr);
    // Raw text, too, must still give its plain text beside its marker, its show-set styles and its
    // synthesis.
    EXPECT_NE(element_of<morla_library::text::RawElem>().capability_of<fc::PlainText>(), nullptr);
}

}  // namespace
