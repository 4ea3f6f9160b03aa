// The developer form of tags.
#include "morla_library/introspection/tag.hpp"

#include <cstdio>

namespace morla_library::introspection::tag {

std::string tag_debug(const Tag& tag) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s(%016llx%016llx)", tag.kind == Tag::Kind::Start ? "Start" : "End",
                  static_cast<unsigned long long>(tag.location.hash().hi),
                  static_cast<unsigned long long>(tag.location.hash().lo));
    return buf;
}

}  // namespace morla_library::introspection::tag

#include "morla_library/introspection/tag_elem.hpp"

namespace morla_library::introspection::tag {

bool TagElem::equals(const foundations::content::Content& a, const foundations::content::Content& b) {
    return a.as<TagElem>().tag == b.as<TagElem>().tag;
}

void TagElem::debug(const foundations::content::Content& c, std::string& out, bool) {
    out += "TagElem { ";
    out += tag_debug(c.as<TagElem>().tag);
    out += " }";
}

}  // namespace morla_library::introspection::tag

MORLA_DEFINE_ELEMENT(morla_library::introspection::tag::TagElem)
