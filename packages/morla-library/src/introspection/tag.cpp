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
