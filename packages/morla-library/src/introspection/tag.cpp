// Tags, their developer form and the tag element.
#include "morla_library/introspection/tag.hpp"

#include <cstdio>

#include "morla_library/foundations/func/args.hpp"
#include "morla_library/introspection/tag_elem.hpp"
#include "morla_utils/panic.hpp"

// Wraps introspection tags as content, either one tag in a TagElem or several in a TagRunElem, and
// reads them back. The tag_to_content and tag_run_to_content makers build the element and mark it
// before handing it out, while construct refuses to make one from arguments. Readers use
// content_tags, which presents both elements as one span of shared tags.
MORLA_DEFINE_ELEMENT(morla_library::introspection::tag::TagElem)
MORLA_DEFINE_ELEMENT(morla_library::introspection::tag::TagRunElem)

namespace morla_library::introspection::tag {

using foundations::content::Content;

void Tag::no_start_tag() { morla_utils::panic("an end tag made of no start tag"); }

void Tag::free_start(const Tag* start) noexcept { delete start; }

Tag::~Tag() { drop(); }

// Wraps a start tag with no content in a fresh Arc and passes it to end_of, so an end without a
// real start is still built from one.
Tag Tag::end_at(Location loc, morla_utils::Hash128 key, TagMarks marks) {
    return end_of(morla_utils::make_arc<Tag>(start_at(foundations::content::MaybeContent(), loc, marks)),
                  key);
}

std::string tag_debug(const Tag& tag) {
    // The longest text is "Start(" with 32 hex digits, a closing bracket and the terminator, 40
    // bytes in all, so 64 cannot truncate it.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s(%016llx%016llx)", tag.kind() == Tag::Kind::Start ? "Start" : "End",
                  static_cast<unsigned long long>(tag.location().hash().hi),
                  static_cast<unsigned long long>(tag.location().hash().lo));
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

Content tag_to_content(Tag&& tag) {
    Content c = foundations::content::content_new(TagElem(std::move(tag)));
    c.mark_rule_applied(0);
    return c;
}

Content tag_to_content(morla_utils::Arc<Tag> tag) {
    Content c = foundations::content::content_new(TagElem(std::move(tag)));
    c.mark_rule_applied(0);
    return c;
}

diag::SourceResult<Content> TagRunElem::construct(engine::Engine&, foundations::args::Args& args) {
    return foundations::element::construct_refused(args);
}

void TagRunElem::debug(const Content& c, std::string& out, bool) {
    out += "TagRunElem { tags: [";
    bool first = true;
    for (const auto& t : c.as<TagRunElem>().tags) {
        if (!first) out += ", ";
        first = false;
        out += tag_debug(*t);
    }
    out += "] }";
}

bool TagRunElem::equals(const Content& a, const Content& b) {
    const auto& x = a.as<TagRunElem>().tags;
    const auto& y = b.as<TagRunElem>().tags;
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Tags compare by value through their pointers, so runs holding separate copies of equal
        // tags are equal, provided the order matches.
        if (!(*x[i] == *y[i])) return false;
    }
    return true;
}

Content tag_run_to_content(std::vector<morla_utils::Arc<Tag>> tags) {
    TagRunElem run;
    run.tags = std::move(tags);
    Content c = foundations::content::content_new(std::move(run));
    c.mark_rule_applied(0);
    return c;
}

std::span<const morla_utils::Arc<Tag>> content_tags(const Content& c) noexcept {
    // A lone tag is shown as a span of length one over the element's own Arc. The span borrows
    // from the content and must not outlive it.
    if (const auto* t = c.to_packed<TagElem>()) return {&t->shared, 1};
    if (const auto* r = c.to_packed<TagRunElem>()) return r->tags;
    return {};
}

bool is_tag_content(const Content& c) noexcept { return c.is<TagElem>() || c.is<TagRunElem>(); }

}  // namespace morla_library::introspection::tag
