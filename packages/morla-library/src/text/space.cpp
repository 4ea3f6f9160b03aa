// The space and line-break elements and their shared instances.
#include "morla_library/text/space.hpp"

#include <string>

#include "morla_library/text/linebreak.hpp"

MORLA_DEFINE_ELEMENT(morla_library::text::SpaceElem)
MORLA_DEFINE_ELEMENT(morla_library::text::LinebreakElem)

namespace morla_library::text {

namespace fnd = foundations;

namespace {
void space_plain_text(const Content&, std::string& out) { out += ' '; }
}  // namespace

morla_utils::CompactStr SpaceElem::repr(const Content&) { return morla_utils::CompactStr("[ ]"); }

const void* SpaceElem::capability(fnd::content::CapabilityId id) {
    static const fnd::content::PlainText kPlainText{&space_plain_text};
    static const fnd::content::NotLabellable kNotLabellable{};
    if (id == &fnd::content::NotLabellable::kTag) return &kNotLabellable;
    return id == &fnd::content::PlainText::kTag ? &kPlainText : nullptr;
}

// The shared instances are never destroyed: content may still be released
// from other threads' storage while the process exits.
Content space_content() {
    static const Content* const kSpace = new Content(fnd::content::content_new(SpaceElem{}));
    return *kSpace;
}

Content linebreak_content() {
    static const Content* const kLinebreak = new Content(fnd::content::content_new(LinebreakElem{}));
    return *kLinebreak;
}

}  // namespace morla_library::text
