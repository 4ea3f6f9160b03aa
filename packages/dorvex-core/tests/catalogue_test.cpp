// The compiled-in catalogue documents: their shape, their agreement with
// each other, and the texts fixed word for word.
#include "i18n/catalogue.hpp"

#include <map>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalogue_given_texts.hpp"
#include "dorvex_core/i18n.hpp"
#include "i18n/documents.hpp"

using namespace dorvex_core::i18n;
using dorvex_core::i18n::detail::Catalogue;

namespace {

// Member names in document order, repeats included (the reader keeps the
// last of a repeated key, so the map alone would hide them).
std::vector<std::string> member_names(std::string_view document) {
    std::vector<std::string> names;
    // The parser calls this for each event. Keys of the root object arrive at depth 1, while the
    // form names inside a plural entry, such as "one", arrive at depth 2 and are left out.
    auto watch = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1)
            names.push_back(parsed.get<std::string>());
        // True tells the parser to keep what it has just read; false would drop the member from
        // the result.
        return true;
    };
    // Malformed JSON makes parse throw, which fails the calling test instead of giving a short
    // list of names.
    const auto root = nlohmann::json::parse(document.begin(), document.end(), watch);
    EXPECT_TRUE(root.is_object());
    return names;
}

const Catalogue& english() { return detail::process_catalogues().catalogue(Lang::En); }
const Catalogue& spanish() { return detail::process_catalogues().catalogue(Lang::Es); }

// The form `other` is required and comes first; `one` and `many` follow only when present. The
// views point into the entry, so they hold only as long as it lives.
std::vector<std::string_view> texts_of(const Entry& e) {
    if (auto* t = std::get_if<Text>(&e)) return {t->text};
    const auto& p = std::get<Plural>(e);
    std::vector<std::string_view> all{p.other};
    if (p.one) all.push_back(*p.one);
    if (p.many) all.push_back(*p.many);
    return all;
}

// Names are gathered over all forms of the entry, so "1 file" with "{count} files" gives just
// "count". Being a set, the result ignores how often and in which order a text uses a name, which
// lets translations reorder their words.
std::set<std::string> placeholders(const Entry& e) {
    // The star also matches "{}", which would show up as an empty name.
    static const std::regex name(R"(\{([a-z_]*)\})");
    std::set<std::string> names;
    for (std::string_view text : texts_of(e))
        for (std::cregex_iterator it(text.data(), text.data() + text.size(), name), end; it != end; ++it)
            names.insert((*it)[1].str());
    return names;
}

}  // namespace

TEST(Catalogues, BothDocumentsHaveTheSame783Keys) {
    for (auto document : {detail::english_document(), detail::spanish_document()}) {
        auto names = member_names(document);
        // The list counts repeats and the set doesn't, so the first check fixes the number of
        // members and the second shows that all of them differ.
        EXPECT_EQ(names.size(), 783u);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 783u) << "a key is given twice";
    }
    ASSERT_EQ(english().size(), 783u);
    ASSERT_EQ(spanish().size(), 783u);
    // One direction is enough: with equal sizes and every English key found in Spanish, Spanish
    // has no room for a key of its own.
    english().for_each(
        [](std::string_view key, const Entry&) { EXPECT_NE(spanish().find(key), nullptr) << key; });
}

// The process files the entries the build read: the same entries, in the
// same order, as reading the documents now gives.
TEST(Catalogues, TheBuildsEntriesAreWhatReadingTheDocumentsGives) {
    const std::pair<Lang, std::string_view> documents[] = {{Lang::En, detail::english_document()},
                                                           {Lang::Es, detail::spanish_document()}};
    for (const auto& [lang, document] : documents) {
        auto read = Catalogue::read(document);
        ASSERT_TRUE(read.is_ok());
        const Catalogue& built = detail::process_catalogues().catalogue(lang);
        ASSERT_EQ(built.size(), read->size());
        std::vector<std::pair<std::string, std::vector<std::string>>> want, got;
        // Makes a visitor that appends each entry to the given vector, flattened to strings so
        // that two catalogues can be compared with one equality check and a difference prints
        // readably.
        auto gather = [](auto& into) {
            return [&into](std::string_view key, const Entry& e) {
                std::vector<std::string> forms;
                if (auto* t = std::get_if<Text>(&e)) {
                    // The leading tag keeps a plain text apart from a plural entry with the same
                    // wording.
                    forms = {"text", t->text};
                } else {
                    const auto& p = std::get<Plural>(e);
                    // An absent form becomes "-" and a present one gets its name in front, so a
                    // form whose text is itself "-" reads "one -" and isn't taken for a missing
                    // one.
                    forms = {"plural", p.other, p.one ? "one " + *p.one : "-",
                             p.many ? "many " + *p.many : "-"};
                }
                into.emplace_back(std::string(key), std::move(forms));
            };
        };
        read->for_each(gather(want));
        built.for_each(gather(got));
        // Comparing vectors checks the order of the entries as well as their contents.
        EXPECT_EQ(got, want);
        // The walk above doesn't use lookup, so each key is also searched for: an entry could be
        // listed and still not be found.
        for (const auto& [key, forms] : want) EXPECT_NE(built.find(key), nullptr) << key;
    }
}

// A table of the build's form files every kind of entry, empty texts and
// repeated keys (the last kept) as the reader would.
TEST(CatalogueReader, CompiledEntriesGiveTheirTextsAndForms) {
    // After the key come the texts for `other`, `one` and `many`, then three flags: whether the
    // entry is counted, has `one`, has `many`. The flags are what tell an empty text from an
    // absent one: "g.h" is a plain empty text, while "e.f" is a plural with an empty `other`, no
    // `one` and a `many`.
    const detail::CompiledEntry entries[] = {
        {"a.b", "x", {}, {}, false, false, false},    {"c.d", "{count} d", "1 d", {}, true, true, false},
        {"e.f", "", {}, "muchos", true, false, true}, {"g.h", "", {}, {}, false, false, false},
        {"a.b", "y", {}, {}, false, false, false},
    };
    const Catalogue c = Catalogue::from_compiled(entries);
    // Five rows give four entries, as the second "a.b" replaces the first and leaves "y".
    EXPECT_EQ(c.size(), 4u);
    EXPECT_EQ(std::get<Text>(*c.find("a.b")).text, "y");
    const auto& cd = std::get<Plural>(*c.find("c.d"));
    EXPECT_EQ(cd.other, "{count} d");
    EXPECT_EQ(cd.one, "1 d");
    EXPECT_FALSE(cd.many.has_value());
    const auto& ef = std::get<Plural>(*c.find("e.f"));
    EXPECT_EQ(ef.other, "");
    EXPECT_FALSE(ef.one.has_value());
    EXPECT_EQ(ef.many, "muchos");
    EXPECT_EQ(std::get<Text>(*c.find("g.h")).text, "");
    EXPECT_EQ(c.find("x.y"), nullptr);
}

TEST(Catalogues, KeysAndPlaceholdersAreWellFormed) {
    // A key has two to four parts joined by dots, in lower-case letters, digits and underscores:
    // "scan.found" has two and "pdf.code.lang.vb" four.
    static const std::regex key_shape(R"([a-z0-9_]+(\.[a-z0-9_]+){1,3})");
    for (const Catalogue* c : {&english(), &spanish()}) {
        c->for_each([](std::string_view key, const Entry& e) {
            EXPECT_TRUE(std::regex_match(key.begin(), key.end(), key_shape)) << key;
            EXPECT_GE(key.size(), 7u) << key;
            EXPECT_LE(key.size(), 40u) << key;
            for (std::string_view text : texts_of(e)) {
                // Every brace belongs to a placeholder; none is left unpaired.
                int open = 0;
                for (char ch : text) {
                    if (ch == '{') {
                        // The old value is compared before it goes up, so a brace opened inside
                        // another, as in "{a{b}}", fails here with open already at 1.
                        EXPECT_EQ(open++, 0) << key;
                    } else if (ch == '}') {
                        // The new value is compared, so a closing brace with none open gives -1
                        // and fails.
                        EXPECT_EQ(--open, 0) << key;
                    }
                }
                // A last brace that is never closed leaves open at 1.
                EXPECT_EQ(open, 0) << key;
            }
        });
    }
}

TEST(Catalogues, EachKeyHasTheSamePlaceholdersAndShapeInBothLanguages) {
    english().for_each([](std::string_view key, const Entry& en) {
        const Entry* es = spanish().find(key);
        // A fatal check inside a lambda leaves only the lambda: this key is given up before the
        // null pointer is used, and the walk goes on with the next key.
        ASSERT_NE(es, nullptr) << key;
        EXPECT_EQ(placeholders(en), placeholders(*es)) << key;
        // The index says which alternative the variant holds, a text or a plural.
        EXPECT_EQ(en.index(), es->index()) << key << ": counted in one language only";
    });
}

TEST(Catalogues, The25CountedEntries) {
    const std::set<std::string> counted = {"pdf.nb.trimmed",
                                           "pdf.code.lines",
                                           "pdf.data.fields",
                                           "pdf.data.records",
                                           "pdf.data.items",
                                           "pdf.data.xml_info",
                                           "warning.lyrics_lines_ignored",
                                           "warning.data_lines_skipped",
                                           "warning.notebook_output_trimmed",
                                           "warning.notebook_interactive_output",
                                           "warning.math_fallback",
                                           "large.title",
                                           "large.message",
                                           "scan.found",
                                           "convert.save_many",
                                           "footer.pages",
                                           "preview.notes",
                                           "output.mirror_path",
                                           "output.mirror_each_path",
                                           "output.separate_path",
                                           "output.separate_folder_path",
                                           "summary.saved",
                                           "summary.failed",
                                           "summary.skipped",
                                           "summary.not_saved"};
    // A set swallows a repeated name without a word, so its size is checked to catch a key typed
    // twice in the list above.
    ASSERT_EQ(counted.size(), 25u);
    for (const Catalogue* c : {&english(), &spanish()}) {
        std::set<std::string> found;
        c->for_each([&](std::string_view key, const Entry& e) {
            const Plural* p = std::get_if<Plural>(&e);
            if (!p) return;
            found.emplace(key);
            EXPECT_FALSE(p->many) << key << ": no entry has a many form";
            // The one form writes the digit itself, never {count}.
            if (p->one) {
                EXPECT_EQ(p->one->find("{count}"), std::string::npos) << key;
            }
            // The right side looks at all forms together and the left at `other` alone, so a
            // {count} found only in some other form would fail.
            EXPECT_EQ(p->other.find("{count}") != std::string::npos, placeholders(e).count("count") == 1)
                << key;
        });
        // Equality works both ways: a listed key that isn't counted fails, and so does a counted
        // key that isn't listed.
        EXPECT_EQ(found, counted);
    }
    // Gives a copy of the optional `one` form. The key must name an existing counted entry, as the
    // result of find is used directly and std::get throws for a plain text.
    auto one_of = [](const Catalogue& c, std::string_view key) { return std::get<Plural>(*c.find(key)).one; };
    // English says "1 saved" and "2 saved" alike, so `other` covers both; Spanish needs "1
    // guardado" beside "2 guardados" and so has its own form for one.
    for (auto key : {"summary.saved", "summary.skipped"}) {
        EXPECT_FALSE(one_of(english(), key)) << key;
        EXPECT_TRUE(one_of(spanish(), key)) << key;
    }
    for (auto key : {"summary.failed", "summary.not_saved"}) {
        EXPECT_FALSE(one_of(english(), key)) << key;
        EXPECT_FALSE(one_of(spanish(), key)) << key;
    }
}

TEST(Catalogues, TextsFixedWordForWord) {
    // With no rows the loop below would pass without checking a single text.
    ASSERT_FALSE(dorvex_core_tests::given_texts().empty());
    for (const auto& row : dorvex_core_tests::given_texts()) {
        const Entry* e = detail::process_catalogues().catalogue(row.lang).find(row.key);
        ASSERT_NE(e, nullptr) << row.key;
        // Stays empty when the entry has the wrong shape or lacks the form asked for. An empty
        // optional never equals a text, so such a row fails in the comparison below, even when the
        // expected text is empty.
        std::optional<std::string_view> got;
        if (row.form.empty()) {
            if (auto* t = std::get_if<Text>(e)) got = t->text;
        } else if (auto* p = std::get_if<Plural>(e)) {
            if (row.form == "other") got = p->other;
            if (row.form == "one" && p->one) got = *p->one;
            if (row.form == "many" && p->many) got = *p->many;
        }
        EXPECT_EQ(got, row.text) << lang_code(row.lang) << " " << row.key << " " << row.form;
    }
}

TEST(Catalogues, TextsUseTypographicCharactersAndPlainApostrophes) {
    english().for_each([](std::string_view key, const Entry& e) {
        for (std::string_view text : texts_of(e)) {
            EXPECT_EQ(text.find("..."), std::string_view::npos) << key << ": an ellipsis is one character";
            // U+2019 is the curly apostrophe. Only the English texts are held to these two rules.
            EXPECT_EQ(text.find("\u2019"), std::string_view::npos)
                << key << ": contractions take a plain apostrophe";
        }
    });
}

TEST(CatalogueReader, ReadsTextsAndPluralFormsAndRefusesOtherShapes) {
    // The document names "a.b" twice around a plural entry, so three members come down to two
    // entries.
    auto read = Catalogue::read(R"({"a.b": "x", "c.d": {"one": "1 d", "other": "{count} d"}, "a.b": "y"})");
    ASSERT_TRUE(read.is_ok());
    EXPECT_EQ(read->size(), 2u);
    EXPECT_EQ(std::get<Text>(*read->find("a.b")).text, "y") << "the last of a repeated key is kept";
    EXPECT_EQ(std::get<Plural>(*read->find("c.d")).one, "1 d");

    // Each document breaks one rule, and the whole message is compared, including the key and form
    // it names, so that an error points at the entry to mend.
    const std::pair<const char*, const char*> bad[] = {
        {R"([1])", "not a JSON object"},
        {R"({"a.b": 3})", "`a.b`: the value is neither a text nor an object of plural forms"},
        {R"({"a.b": {"one": "x"}})", "`a.b`: the plural forms lack `other`"},
        {R"({"a.b": {"other": "x", "few": "y"}})", "`a.b`: unknown plural form `few`"},
        {R"({"a.b": {"other": 1}})", "`a.b`: the form `other` is not a text"},
    };
    for (auto [document, error] : bad) {
        auto r = Catalogue::read(document);
        ASSERT_TRUE(r.is_err()) << document;
        EXPECT_EQ(r.error(), error);
    }
    // This is broken JSON, not a wrong shape; only the refusal is checked, not its wording.
    EXPECT_TRUE(Catalogue::read("{").is_err());
}
