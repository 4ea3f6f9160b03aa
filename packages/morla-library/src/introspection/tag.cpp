// Tags, their developer form and the tag element.
#include "morla_library/introspection/tag.hpp"

#include <cstdio>

#include "morla_library/foundations/args.hpp"
#include "morla_library/introspection/tag_elem.hpp"

MORLA_DEFINE_ELEMENT(morla_library::introspection::tag::TagElem)

namespace morla_library::introspection::tag {

using foundations::content::Content;

Tag Tag::start_of(Content elem, TagMarks marks) {
    Tag t = of(Kind::Start, elem.location().value_or(Location()));
    t.elem_ = std::move(elem);
    t.marks = marks;
    return t;
}

std::string tag_debug(const Tag& tag) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s(%016llx%016llx)", tag.kind() == Tag::Kind::Start ? "Start" : "End",
                  static_cast<unsigned long long>(tag.location.hash().hi),
                  static_cast<unsigned long long>(tag.location.hash().lo));
    return buf;
}

diag::SourceResult<Content> TagElem::construct(engine::Engine&, foundations::args::Args& args) {
    return foundations::element::construct_refused(args);
}

void TagElem::debug(const Content& c, std::string& out, bool) {
    out += "TagElem { tag: ";
    out += tag_debug(c.as<TagElem>().tag());
    out += " }";
}

bool TagElem::equals(const Content& a, const Content& b) {
    return a.as<TagElem>().tag() == b.as<TagElem>().tag();
}

Content tag_to_content(Tag tag) {
    Content c = foundations::content::content_new(TagElem(std::move(tag)));
    c.mark_rule_applied(0);
    return c;
}

}  // namespace morla_library::introspection::tag
