// A list's items that nothing finds, shows or sets are left untagged, as
// the items of a list made by a call always were, rather than located and
// tagged by realisation with their tags set aside after the list: nothing
// reads those tags. The tagged PDF is byte for byte the one realisation's
// tags give, for nested lists, lists over pages and markers of every kind,
// and the items that a rule or a label touches keep their tags.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.hpp"
#include "morla_library/introspection/tag.hpp"
#include "morla_library/model/enum.hpp"
#include "morla_library/model/list.hpp"
#include "morla_library/pdf/pdf.hpp"
#include "morla_pdf/export.hpp"
#include "morla_pdf/options.hpp"
#include "platform_memo/memo.hpp"

namespace morla_realize {
void set_items_left_untagged(bool on) noexcept;
}

namespace {

using namespace compile_test;
using lib::introspection::tag::Tag;

std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct Case {
    const char* what;
    std::string doc;
};

std::vector<Case> cases() {
    const std::string pre = "#set page(width: 9cm, height: 6cm, margin: 1cm)\n";
    std::vector<Case> out;
    out.push_back(
        {"over pages", pre + repeated("+ an item that wraps over a line or two of the page\n", 40)});
    out.push_back({"nested", pre + repeated("- outer\n  + inner\n    - deepest\n  + inner two\n", 12)});
    out.push_back(
        {"markers", pre + "#set list(marker: ([--], [\u2022]))\n" + repeated("- dash\n  - dot\n", 6) +
                        "#set enum(numbering: \"a)\", reversed: true)\n" + repeated("+ letter\n", 5) +
                        "#set enum(numbering: n => emph[#n.], start: 7, reversed: false)\n" +
                        repeated("+ function\n", 5) + "#set enum(numbering: \"1.a.\", full: true)\n" +
                        repeated("+ full\n  + inner\n", 4)});
    out.push_back({"wide and explicit", pre + "+ a\n\n+ b\n\n- c\n\n- d\n" +
                                            "#enum(enum.item(4)[four], [five])\n" +
                                            "#list([x], list.item[y])\n" +
                                            "#table(columns: 2, [- in\n- cell], [+ one\n+ two])\n"});
    out.push_back({"rules and labels",
                   pre + "+ plain\n#show enum.item: set text(red)\n+ shown\n#list.item[named] <l>\n- next\n" +
                       "#show list.item: it => [(#it.body)]\n- replaced\n" +
                       "#context query(<l>).first().body\n"});
    return out;
}

// The items' start and end tags, and those of them that realisation
// prepared (marked, or, a findable one, located) or, shown by a rule that
// changed none of their fields, holds as they came with their location
// beside them.
struct ItemTags {
    std::size_t starts = 0;
    std::size_t ends = 0;
    std::size_t prepared = 0;
    std::size_t findable = 0;
};

bool is_item(const Tag& t) {
    const auto& e = t.elem();
    return e && (e->is<lib::model::list::ListItem>() || e->is<lib::model::enum_::EnumItem>());
}

void collect(const Frame& frame, std::vector<const Tag*>& out) {
    for (const auto& e : frame.entries()) {
        if (const auto* g = e.item.get_if<GroupItem>()) collect(g->frame, out);
        if (const auto* t = e.item.get_if<Tag>()) out.push_back(t);
    }
}

ItemTags item_tags(const Outcome& o) {
    ItemTags out;
    std::vector<const Tag*> tags;
    for (const auto& page : o.doc.value().pages) collect(page.frame, tags);
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& t = *tags[i];
        if (t.kind() != Tag::Kind::Start || !is_item(t)) continue;
        ++out.starts;
        if (t.marks.findable) ++out.findable;
        if (t.elem()->is_rule_applied(0) || t.elem()->location() || t.location_apart()) ++out.prepared;
        for (std::size_t j = i + 1; j < tags.size(); ++j) {
            if (tags[j]->kind() == Tag::Kind::End && tags[j]->location() == t.location()) {
                ++out.ends;
                break;
            }
        }
    }
    return out;
}

TEST(ListItemTags, UntaggedItemsGiveTheTaggedPdfOfRealisationsTags) {
    for (const Case& c : cases()) {
        platform_memo::set_enabled(false);
        morla_realize::set_items_left_untagged(false);
        const Outcome before = compile_source(c.doc);
        morla_realize::set_items_left_untagged(true);
        const Outcome now = compile_source(c.doc);
        platform_memo::set_enabled(true);
        ASSERT_TRUE(now.doc.is_ok()) << c.what;
        EXPECT_EQ(now.warnings.size(), before.warnings.size()) << c.what;
        const std::string pdf = tagged_pdf(now);
        EXPECT_EQ(pdf.substr(0, 5), "%PDF-") << c.what;
        EXPECT_TRUE(pdf == tagged_pdf(before)) << c.what;
        // Through the caches, on the list's entries and resumed layouts.
        EXPECT_TRUE(tagged_pdf(compile_source(c.doc)) == pdf) << c.what;
        // Only the items that a rule or a label touches are tagged, by
        // realisation, as before; the others are not.
        const ItemTags a = item_tags(before);
        const ItemTags b = item_tags(now);
        EXPECT_LT(b.starts, a.starts) << c.what;
        EXPECT_EQ(b.ends, b.starts) << c.what;
        EXPECT_EQ(b.prepared, b.starts) << c.what;
        EXPECT_EQ(b.findable, a.findable) << c.what;
    }
}

}  // namespace
