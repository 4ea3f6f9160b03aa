// The compile-entry checks and the native show-rule map.
#include "morla_library/foundations/runtime/compile_checks.hpp"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morla_library/foundations/runtime/engine.hpp"
#include "morla_library/foundations/runtime/native_rules.hpp"
#include "morla_library/foundations/runtime/world.hpp"
#include "morla_syntax/path.hpp"
#include "morla_syntax/source.hpp"
#include "morla_utils/panic.hpp"

namespace {

namespace cc = morla_library::compile_checks;
namespace nr = morla_library::native_rules;
namespace diag = morla_library::diag;
namespace path = morla_syntax::path;
using morla_library::world::FileError;
using morla_syntax::Span;
using morla_utils::CompactStr;

// Serves the sources it holds and counts what it was asked.
class FilesWorld final : public morla_library::world::World {
public:
    // Keyed by the raw path id. A test adds entries to make a file exist; a path that is not in
    // here is reported as not found.
    std::map<std::uint16_t, morla_syntax::Source> sources;
    // Mutable because source() is const. It keeps the raw ids in the order they were asked for.
    mutable std::vector<std::uint16_t> asked;

    morla_utils::Result<morla_syntax::Source, FileError> source(path::PathId id) const override {
        // Recorded before the lookup, so questions about files that do not exist are counted too.
        asked.push_back(id.raw());
        auto it = sources.find(id.raw());
        if (it == sources.end())
            return morla_utils::err(FileError{FileError::Kind::NotFound, CompactStr("?")});
        return it->second;
    }
    std::optional<morla_library::foundations::Datetime> today(
        std::optional<morla_library::foundations::Duration>) const override {
        // No date is available in this world; the tests here do not depend on one.
        return std::nullopt;
    }
};

// Interning the same path again gives the same id, which lets tests compare ids instead of paths.
// The path has to be valid, as both results are unwrapped unchecked.
path::PathId intern(std::string_view p) {
    return path::path_id_intern(path::RootedPath{path::PathRoot::project(), path::vpath_new(p).value()})
        .value();
}

// Copies the texts in order and leaves out the spans, so that a whole list of hints can be
// compared at once.
std::vector<std::string> hints_of(const diag::Diagnostic& d) {
    std::vector<std::string> out;
    for (const diag::Hint& h : d.hints) out.emplace_back(h.text.view());
    return out;
}

// The kind of read error for which the check gives hints about the extension.
const FileError kNotUtf8{FileError::Kind::InvalidUtf8, CompactStr()};

TEST(CheckMainFile, NotUtf8WithAnotherExtensionSuggestsTheMrlFile) {
    FilesWorld world;
    const path::PathId main = intern("/checks/report.pdf");
    const std::vector<std::string> pdf_hint = {
        "a file with the `.pdf` extension is not usually a Morla file"};

    // The world has no report.mrl yet, so the only hint is the one about the extension.
    diag::DiagnosticList alone = cc::check_main_file(world, kNotUtf8, main);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].message.view(), "file is not valid UTF-8");
    EXPECT_TRUE(alone[0].is_error());
    // A file that cannot be decoded has no source text to point into, so the error has no place.
    EXPECT_TRUE(alone[0].span.span.is_detached());
    EXPECT_EQ(hints_of(alone[0]), pdf_hint);

    // Same folder and stem as the main file with only the extension changed, which is the path the
    // check looks for.
    const path::PathId sibling = intern("/checks/report.mrl");
    world.sources.emplace(sibling.raw(), morla_syntax::source::source_new(sibling, "= Report"));
    diag::DiagnosticList both = cc::check_main_file(world, kNotUtf8, main);
    ASSERT_EQ(both.size(), 1u);
    std::vector<std::string> expected = pdf_hint;
    // The second hint comes after the first and depends only on the sibling now being present; the
    // main file and the error are the same as before.
    expected.push_back("check if you meant to use the `.mrl` extension instead");
    EXPECT_EQ(hints_of(both[0]), expected);
    for (const diag::Hint& h : both[0].hints) EXPECT_TRUE(h.span.span.is_detached());
}

TEST(CheckMainFile, WithoutExtension) {
    FilesWorld world;
    diag::DiagnosticList errors = cc::check_main_file(world, kNotUtf8, intern("/checks/notes"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(hints_of(errors[0]),
              std::vector<std::string>{"a file without an extension is not usually a Morla file"});
    // With no extension to replace, `.mrl` is added to the name: notes is looked up as notes.mrl.
    // The world does not have it, so the second hint stays away, yet the question was asked.
    ASSERT_EQ(world.asked.size(), 1u);
    EXPECT_EQ(world.asked[0], intern("/checks/notes.mrl").raw());
}

TEST(CheckMainFile, MrlFileAndOtherErrorsGetNoHints) {
    FilesWorld world;
    // The file already has the expected extension, so there is nothing to suggest.
    diag::DiagnosticList mrl = cc::check_main_file(world, kNotUtf8, intern("/checks/main.mrl"));
    ASSERT_EQ(mrl.size(), 1u);
    EXPECT_EQ(mrl[0].message.view(), "file is not valid UTF-8");
    EXPECT_TRUE(mrl[0].hints.empty());
    // The sibling is not even looked up when no hint could follow. In a memoized caller such a
    // lookup would be recorded as one more dependency.
    EXPECT_TRUE(world.asked.empty());

    const FileError missing{FileError::Kind::NotFound, CompactStr("/checks/gone.pdf")};
    // The path ends in `.pdf` again, so it is the kind of error, and not the extension, that keeps
    // the hints away.
    diag::DiagnosticList gone = cc::check_main_file(world, missing, intern("/checks/gone.pdf"));
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].message.view(), "file not found (searched at /checks/gone.pdf)");
    EXPECT_TRUE(gone[0].hints.empty());
    EXPECT_TRUE(world.asked.empty());
}

TEST(CheckMainFile, TheSiblingQuestionIsRecorded) {
    // Entries left from an earlier run would be reused and make the run counts below too low.
    platform_memo::evict(0);
    static platform_memo::Memo<std::size_t> memo("compile-checks-test");
    const path::PathId main = intern("/checks/memo.pdf");
    int runs = 0;
    auto hints = [&](const FilesWorld& w) {
        // The key is the same for both worlds. What separates them are the answers the tracked
        // world recorded while the closure ran, which have to hold again before a stored result is
        // reused.
        return memo.call(
            platform_memo::hash_key(main.raw()),
            [&](const morla_library::engine::TrackedWorld& world) {
                // Raised only when the closure really runs; a reused result leaves it alone.
                ++runs;
                return cc::check_main_file(world, kNotUtf8, main)[0].hints.size();
            },
            morla_library::engine::TrackedWorld(w));
    };
    FilesWorld without;
    FilesWorld with;
    const path::PathId sibling = intern("/checks/memo.mrl");
    with.sources.emplace(sibling.raw(), morla_syntax::source::source_new(sibling, "x"));
    EXPECT_EQ(hints(without), 1u);
    // The same world gives the same answers, so the stored result is returned and the count stays
    // at 1.
    EXPECT_EQ(hints(without), 1u);
    EXPECT_EQ(runs, 1);
    // This world has the sibling, so the recorded answer "not found" no longer holds and the check
    // runs again. Had the lookup gone past the tracking, the old result of 1 would come back here.
    EXPECT_EQ(hints(with), 2u);
    EXPECT_EQ(runs, 2);
}

TEST(TrackedWorld, FileAnswersAreRecordedByContent) {
    platform_memo::evict(0);
    static platform_memo::Memo<std::size_t> memo("compile-checks-test-file");
    const path::PathId id = intern("/checks/data.txt");
    int runs = 0;
    auto size_of = [&](const FilesWorld& w) {
        return memo.call(
            platform_memo::hash_key(id.raw()),
            [&](const morla_library::engine::TrackedWorld& world) -> std::size_t {
                ++runs;
                // FilesWorld does not override file(), so the bytes come by way of its sources.
                auto bytes = world->file(id);
                // A failed read counts as size 0, so the missing file goes through the same memo
                // as the others.
                return bytes.is_ok() ? bytes.value().size() : 0;
            },
            morla_library::engine::TrackedWorld(w));
    };
    // Four separate worlds: two with equal text, one with longer text and one without the file.
    FilesWorld a, b, c, none;
    a.sources.emplace(id.raw(), morla_syntax::source::source_new(id, "abc"));
    b.sources.emplace(id.raw(), morla_syntax::source::source_new(id, "abc"));
    c.sources.emplace(id.raw(), morla_syntax::source::source_new(id, "abcd"));
    EXPECT_EQ(size_of(a), 3u);
    // Another world object with equal content still matches the recorded answer, so this call does
    // not run the closure.
    EXPECT_EQ(size_of(b), 3u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(size_of(c), 4u);
    EXPECT_EQ(size_of(none), 0u);
    // One run each for "abc", "abcd" and the missing file; the second "abc" added none.
    EXPECT_EQ(runs, 3);
}

// ---- de-duplication ------------------------------------------------------------------

Span at(std::uint64_t n) { return morla_syntax::span::span_from_number(path::PathId(3), n); }

TEST(DeduplicateDiagnostics, RepeatsOfPlaceAndMessageCollapseInOrder) {
    diag::DiagnosticList list;
    list.push_back(diag::Diagnostic::error(at(10), "first"));
    list.push_back(diag::diagnostic_with_hint(diag::Diagnostic::error(at(20), "second"), "kept hint"));
    list.push_back(diag::Diagnostic::error(at(10), "first"));  // repeat
    list.push_back(diag::Diagnostic::error(at(30), "first"));  // other place
    list.push_back(
        diag::diagnostic_with_hint(diag::Diagnostic::warning(at(20), "second"), "other"));  // repeat
    list.push_back(diag::Diagnostic::error(at(40), "third"));
    // A second holder of the same list, so removing entries in place without copying first would
    // show up in it.
    const diag::DiagnosticList shared = list;

    diag::DiagnosticList out = cc::deduplicate_diagnostics(list);
    std::vector<std::pair<std::uint64_t, std::string>> got;
    // Reduces each diagnostic to its place and text, the two things the de-duplication goes by
    // here.
    for (const diag::Diagnostic& d : out) got.emplace_back(d.span.span.raw(), std::string(d.message.view()));
    const std::vector<std::pair<std::uint64_t, std::string>> expected = {
        {at(10).raw(), "first"}, {at(20).raw(), "second"}, {at(30).raw(), "first"}, {at(40).raw(), "third"}};
    EXPECT_EQ(got, expected);
    // The warning at 20 was dropped although its severity and hint differ from the error's. The
    // first of the two stays as it was, and the hints are not merged.
    EXPECT_EQ(hints_of(out[1]), std::vector<std::string>{"kept hint"});
    // The list it was handed was shared: that one is left alone.
    EXPECT_EQ(shared.size(), 6u);
}

TEST(DeduplicateDiagnostics, ExtensionWordIsPartOfThePlace) {
    diag::DiagnosticList list;
    diag::Diagnostic a = diag::Diagnostic::error(at(10), "same");
    diag::Diagnostic b = a;
    // The same base span as in the first diagnostic, with only the extra word added. Comparing the
    // base spans alone would wrongly merge the two.
    b.span = diag::WideSpan(at(10), std::uint64_t{0x0000000100000002});
    list.push_back(a);
    list.push_back(b);
    EXPECT_EQ(cc::deduplicate_diagnostics(list).size(), 2u);
    // An empty list is valid input and stays empty.
    EXPECT_TRUE(cc::deduplicate_diagnostics(diag::DiagnosticList()).empty());
}

// ---- native show rules -------------------------------------------------------------------

using morla_library::foundations::content::Content;
using morla_library::foundations::content::ElementRecord;
using nr::Target;

// Fills in only the name, which appears in the duplicate message, and leaves the other fields at
// their defaults. That is enough here, as these elements are never constructed.
ElementRecord record(std::string_view name) {
    ElementRecord r{};
    r.name = name;
    return r;
}

// The map entries refer to these objects by address, so they must live as long as any map built
// from them.
ElementRecord kContext = record("context"), kCounterDisplay = record("counter-display"),
              kCounterUpdate = record("counter-update"), kStateUpdate = record("state-update"),
              kMetadata = record("metadata"), kPrefixInfo = record("prefix-info"), kAsset = record("asset"),
              kDocument = record("document"), kHeading = record("heading");

// Returns empty content like the built-in empty rule, but is a function of its own, so a test can
// check by address which of them was registered.
diag::SourceResult<Content> context_rule(const Content&, morla_library::engine::Engine&,
                                         const morla_library::foundations::styles::StyleChain&) {
    return Content::empty();
}
diag::SourceResult<Content> display_rule(const Content&, morla_library::engine::Engine&,
                                         const morla_library::foundations::styles::StyleChain&) {
    return Content::empty();
}

// Filled by position, so the order must follow the fields of the struct. Only the context and
// counter display elements bring a rule; the others are paired with built-in rules when the map is
// built.
nr::CoreRuleElements core() {
    return nr::CoreRuleElements{&kContext,       &context_rule, &kCounterDisplay, &display_rule,
                                &kCounterUpdate, &kStateUpdate, &kMetadata,       &kPrefixInfo,
                                &kAsset,         &kDocument};
}

void paged_rules(nr::NativeRuleMap& map) {
    nr::native_rule_add(map, kHeading, Target::Paged, &nr::empty_rule);
}
void clashing_rules(nr::NativeRuleMap& map) {
    // The shared rules already cover the context element on the Html target, so this second
    // registration collides.
    nr::native_rule_add(map, kContext, Target::Html, &nr::empty_rule);
}

TEST(NativeRules, TheSharedRulesOfEveryTarget) {
    // Either hook may be null, in which case that target gets just the shared rules.
    const nr::NativeRuleMap map = nr::native_rules_build_from(core(), &paged_rules, nullptr);
    for (Target t : {Target::Paged, Target::Html, Target::Bundle}) {
        const nr::NativeShowRule* rule = nr::native_rule_get(map, kContext, t);
        // Checked before the pointer is used, since a missing rule is reported as null.
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->rule, &context_rule);
        EXPECT_EQ(rule->elem, &kContext);
        EXPECT_EQ(nr::native_rule_get(map, kMetadata, t)->rule, &nr::empty_rule);
    }
    // On Paged and Html the asset and document elements have rules whose only job is to report an
    // error.
    EXPECT_EQ(nr::native_rule_get(map, kAsset, Target::Paged)->rule, &nr::asset_rule);
    EXPECT_EQ(nr::native_rule_get(map, kDocument, Target::Html)->rule, &nr::document_rule);
    // The shared part has no asset rule for the bundle target, so a lookup there gives null and
    // not the error rule.
    EXPECT_EQ(nr::native_rule_get(map, kAsset, Target::Bundle), nullptr);
    EXPECT_EQ(nr::native_rule_get(map, kHeading, Target::Paged)->rule, &nr::empty_rule);
    // A rule belongs to one pair of element and target; adding it for Paged leaves Html without
    // one.
    EXPECT_EQ(nr::native_rule_get(map, kHeading, Target::Html), nullptr);
    // 6 shared rules per target, 2 bundle-only errors on two targets, 1 paged rule; in registration order.
    ASSERT_EQ(map.size(), 6u * 3 + 2 * 2 + 1);
    EXPECT_EQ(map.entries().front().elem, &kContext);
    // The paged hook runs after the shared rules, so its single entry is the last one.
    EXPECT_EQ(map.entries().back().elem, &kHeading);
}

TEST(NativeRules, RegisterReplacesInPlaceAndAddStopsOnDuplicates) {
    nr::NativeRuleMap map;
    // An empty result means there was nothing to replace. The second call has the same element but
    // another target, so it is new as well.
    EXPECT_FALSE(nr::native_rule_register(map, kHeading, Target::Paged, &nr::empty_rule));
    EXPECT_FALSE(nr::native_rule_register(map, kHeading, Target::Html, &nr::empty_rule));
    auto before = nr::native_rule_register(map, kHeading, Target::Paged, &nr::asset_rule);
    ASSERT_TRUE(before);
    // The rule that was there before is handed back, so a caller can restore or wrap it.
    EXPECT_EQ(before->rule, &nr::empty_rule);
    EXPECT_EQ(map.size(), 2u);
    // The replacement takes over the old slot: the count stays at 2 and the entry is still first,
    // so lookup and order are not disturbed.
    EXPECT_EQ(map.entries()[0].rule.rule, &nr::asset_rule);

    try {
        // Unlike registering, adding treats an existing pair as a programming error and throws,
        // which ends the build.
        nr::native_rules_build_from(core(), nullptr, &clashing_rules);
        FAIL() << "a duplicate rule must stop the build";
    } catch (const morla_utils::InternalError& e) {
        // Searches for a part of the text, as the exception may put more around it.
        EXPECT_NE(std::string(e.what()).find("duplicate native show rule for `context` on Html target"),
                  std::string::npos)
            << e.what();
    }
}

TEST(NativeRules, BundleOnlyElementsFailOnOtherTargets) {
    morla_library::engine::Engine engine;
    const morla_library::foundations::styles::StyleChain chain;
    Content elem = Content::empty();
    // The error rules take nothing from the element but its span, so empty content with a span is
    // enough.
    elem.set_span(at(5));
    auto asset = nr::asset_rule(elem, engine, chain);
    ASSERT_TRUE(asset.is_err());
    EXPECT_EQ(asset.error()[0].message.view(), "assets are only supported in the bundle target");
    // The error points at the element in the document and not at the place where the rule was
    // registered.
    EXPECT_EQ(asset.error()[0].span.span.raw(), at(5).raw());
    EXPECT_EQ(hints_of(asset.error()[0]), std::vector<std::string>{"try enabling the bundle target"});

    auto document = nr::document_rule(elem, engine, chain);
    ASSERT_TRUE(document.is_err());
    EXPECT_EQ(document.error()[0].message.view(),
              "constructing a document is only supported in the bundle target");
    // The second hint is special to documents, because metadata can also be set without
    // constructing one. The order of the hints is checked too.
    EXPECT_EQ(hints_of(document.error()[0]),
              (std::vector<std::string>{"try enabling the bundle target",
                                        "or use a `set document(..)` rule to configure metadata"}));
}

}  // namespace
