// Lookup, placeholder filling, the Spanish-miss record and the
// pseudo-language.
#include "dorvex_core/i18n.hpp"

#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "i18n/catalogue.hpp"

using namespace dorvex_core::i18n;

namespace {

// Collects the log records of the i18n target while a test runs.
class RecordSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Takes the mutex that base_sink holds while it logs, and returns a copy, so the caller can
    // read it while other threads still write.
    std::vector<std::string> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }

protected:
    // base_sink calls this with mutex_ already held, so locking it again here would hang. The
    // payload is a view that ends with the call and is copied for that reason. Each record is also
    // checked for its logger name and level.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        records_.emplace_back(msg.payload.data(), msg.payload.size());
        EXPECT_EQ(std::string_view(msg.logger_name.data(), msg.logger_name.size()), "dorvex_core::i18n");
        EXPECT_EQ(msg.level, spdlog::level::debug);
    }
    // Records go straight into the vector, so nothing waits to be flushed.
    void flush_() override {}

private:
    std::vector<std::string> records_;
};

// Sends the i18n logger's records to a RecordSink for as long as the object lives, then puts back
// the sinks and level it found. The logger is shared by the whole process and its list of sinks is
// changed without a lock, so create and destroy this only while no other thread is logging.
class LogCapture {
public:
    explicit LogCapture(spdlog::level::level_enum level) : log_(detail::logger()) {
        saved_sinks_ = log_->sinks();
        saved_level_ = log_->level();
        // The old sinks are replaced, not added to, so records from a test reach only this sink.
        log_->sinks() = {sink_};
        log_->set_level(level);
    }
    ~LogCapture() {
        log_->sinks() = saved_sinks_;
        log_->set_level(saved_level_);
    }
    void set_level(spdlog::level::level_enum level) { log_->set_level(level); }
    std::vector<std::string> records() { return sink_->records(); }

private:
    std::shared_ptr<spdlog::logger> log_;
    std::shared_ptr<RecordSink> sink_ = std::make_shared<RecordSink>();
    std::vector<spdlog::sink_ptr> saved_sinks_;
    spdlog::level::level_enum saved_level_;
};

// English holds "only.english"; Spanish lacks it.
std::string_view fixture_english() noexcept {
    // The text is a literal, so the view returned stays valid for the whole run.
    return R"({"both.keys": "Both", "only.english": "Only {what}", "files.found": {"one": "1 file", "other": "{count} files"}})";
}
std::string_view fixture_spanish() noexcept {
    return R"({"both.keys": "Ambos", "files.found": {"one": "1 archivo", "other": "{count} archivos"}})";
}

}  // namespace

TEST(Lookup, KeysMissingEverywhereShowThemselves) {
    EXPECT_EQ(t(Lang::En, "no.such.key"), "no.such.key");
    EXPECT_EQ(t(Lang::Es, "no.such.key"), "no.such.key");
    // A count changes nothing for an unknown key: the key comes back without the number.
    EXPECT_EQ(t_count(Lang::En, "no.such.key", 3), "no.such.key");
    EXPECT_EQ(lookup(Lang::En, "no.such.key"), nullptr);
    EXPECT_FALSE(has_key(Lang::Es, "no.such.key"));
    EXPECT_EQ(t(Lang::En, "APP.NAME"), "APP.NAME") << "keys match case included";
}

TEST(Lookup, CountedEntries) {
    EXPECT_EQ(t(Lang::En, "scan.found"), "Found {count} files\u2026") << "t gives the other form, unfilled";
    EXPECT_EQ(t_count(Lang::En, "scan.found", 1), "Found 1 file\u2026");
    // Numbers from a thousand up are grouped with commas before they are put in.
    EXPECT_EQ(t_count(Lang::En, "scan.found", 1234), "Found 1,234 files\u2026");
    EXPECT_EQ(t_count(Lang::En, "scan.found", 0), "Found 0 files\u2026");
    EXPECT_EQ(t_count(Lang::En, "summary.saved", 1), "1 saved") << "only an other form";
    EXPECT_EQ(t_count(Lang::Es, "summary.saved", 1), "1 guardado");
    EXPECT_EQ(t_count(Lang::Es, "summary.saved", 2), "2 guardados");
    // Spanish chooses many for a million; no entry has it, so other is used.
    EXPECT_EQ(t_count(Lang::Es, "footer.pages", 1000000), "1,000,000 p\u00e1ginas");
    EXPECT_EQ(t_count(Lang::Es, "footer.pages", 1), "1 p\u00e1gina");
    // A caller's own "count" never replaces the formatted count.
    EXPECT_EQ(t_count(Lang::En, "footer.pages", 5, {{"count", "five"}}), "5 pages");
    // A plain entry asked for with a count ignores the count in the choice.
    EXPECT_EQ(t_count(Lang::En, "naming.merge_default", 1, {{"first", "a"}, {"n", "2"}}), "a and 2 more");
    // Beyond the inline room for values.
    std::vector<Var> many(12, Var{"x", "y"});
    // This value comes thirteenth, after twelve that the text doesn't use, so "C" appears only if
    // the later values are kept too.
    many.push_back({"lang", "C"});
    EXPECT_EQ(t_count(Lang::En, "pdf.code.lines", 7, many), "C \u00b7 7 lines");
}

TEST(Lookup, LookupTextHasKeyAndEntries) {
    EXPECT_EQ(lookup_text(Lang::Es, "naming.fallback"), "documento");
    EXPECT_EQ(lookup_text(Lang::En, "scan.found"), std::nullopt) << "a counted entry has no plain text";
    const Entry* e = lookup(Lang::Es, "scan.found");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::get<Plural>(*e).one, "Se encontr\u00f3 1 archivo\u2026");
    EXPECT_TRUE(has_key(Lang::Es, "app.name"));
}

TEST(Lookup, SpanishFallsBackToEnglishAndRecordsTheMissOnce) {
    // A set of catalogues of its own starts with no recorded misses and leaves the process's
    // record alone.
    detail::Catalogues cats(&fixture_english, &fixture_spanish);
    LogCapture capture(spdlog::level::info);
    // Recorded while debug records are off: nothing is logged, then or later.
    const std::vector<Var> what{{"what", "x"}};
    // The miss is recorded here although the level hides the log line. That is why the same key
    // stays silent below, once debug is on.
    EXPECT_EQ(cats.t(Lang::Es, "only.english", what), "Only x");
    capture.set_level(spdlog::level::debug);
    EXPECT_EQ(cats.t(Lang::Es, "only.english", {}), "Only {what}");
    EXPECT_TRUE(capture.records().empty());
    // A new miss with debug on is logged once.
    EXPECT_EQ(cats.t(Lang::Es, "missing.both", {}), "missing.both");
    EXPECT_EQ(cats.t(Lang::Es, "missing.both", {}), "missing.both");
    // Two calls give one line. The wording is the same even though English lacks the key too and
    // the caller got the key itself.
    EXPECT_EQ(capture.records(),
              std::vector<std::string>{"i18n: `missing.both` isn't in es.json; using English"});
    // English misses are never recorded or logged.
    EXPECT_EQ(cats.t(Lang::En, "missing.english", {}), "missing.english");
    // The count is still the one from the Spanish miss above.
    EXPECT_EQ(capture.records().size(), 1u);

    EXPECT_EQ(cats.text(Lang::Es, "only.english"), std::nullopt) << "no fallback for plain texts";
    // Unlike text, has_key does look in English when Spanish lacks the key.
    EXPECT_TRUE(cats.has_key(Lang::Es, "only.english"));
    EXPECT_EQ(cats.t(Lang::Es, "both.keys", {}), "Ambos");
    EXPECT_EQ(cats.t_count(Lang::Es, "files.found", 1, {}), "1 archivo");
    EXPECT_EQ(cats.t_count(Lang::Es, "files.found", 21, {}), "21 archivos");
}

TEST(Lookup, ASpanishMissFromEightThreadsIsRecordedAndLoggedOnce) {
    // Made before the threads start and destroyed after they are joined, as the logger's sinks are
    // swapped without a lock.
    LogCapture capture(spdlog::level::debug);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 2000; ++k) {
                // The process's catalogues remember a miss until the process ends, so this key
                // must not be asked for in Spanish by any other test, or the line expected below
                // would already have been used up.
                EXPECT_EQ(t(Lang::Es, "test.eight_threads"), "test.eight_threads");
                // A lookup that succeeds runs between the misses, so reading and recording overlap
                // across threads.
                EXPECT_EQ(t(Lang::Es, "app.name"), "Dorvex");
            }
        });
    // All threads must be done before the records are compared, or a late line could be missed.
    for (auto& th : threads) th.join();
    EXPECT_EQ(capture.records(),
              std::vector<std::string>{"i18n: `test.eight_threads` isn't in es.json; using English"});
}

TEST(Fill, Placeholders) {
    struct Case {
        const char* tmpl;
        std::vector<Var> vars;
        const char* want;
    };
    // A placeholder runs from an opening brace to the next closing one. Names without a value and
    // braces without a partner stay as written, and of two values with one name the first wins.
    const Case cases[] = {
        {"{a}{b}", {{"a", "x"}}, "x{b}"},
        {"a{b", {{"b", "x"}}, "a{b"},
        {"{}", {}, "{}"},
        {"{{a}}", {{"a", "x"}}, "{{a}}"},                  // the name is "{a"
        {"{a}-{b}", {{"a", "{b}"}, {"b", "B"}}, "{b}-B"},  // values are never scanned again
        {"{a}", {{"a", "first"}, {"a", "second"}}, "first"},
        {"} {a} }", {{"a", "x"}}, "} x }"},
        {"tail {a", {{"a", "x"}}, "tail {a"},
        {"{a} and {a", {{"a", "x"}}, "x and {a"},
        {"", {{"a", "x"}}, ""},
        {"caf\u00e9 {n}\u2026", {{"n", "3"}}, "caf\u00e9 3\u2026"},
    };
    // English templates go through the pseudo-language when it is on, so these results need the
    // switch off.
    for (const auto& c : cases) EXPECT_EQ(fill(Lang::En, c.tmpl, c.vars), c.want) << c.tmpl;
}

TEST(Pseudo, LocalizeMarksLettersOutsidePlaceholders) {
    // Beyond the empty text, which stays empty, each result is wrapped in brackets and padded with
    // tildes. The padding in these cases is 35 percent of the characters, rounded up, with
    // placeholders counted: "Open {name}" has 11, and 3.85 gives 4; "Cancel" has 6, and 2.1 gives
    // 3. Letters such as x and b have no marked form and stay as they are.
    EXPECT_EQ(pseudo_localize(""), "");
    EXPECT_EQ(pseudo_localize("Open {name}"), "\u27e6\u00d6p\u00e9\u00f1 {name} ~~~~\u27e7");
    EXPECT_EQ(pseudo_localize("Cancel"), "\u27e6\u00c7\u00e5\u00f1\u00e7\u00e9l ~~~\u27e7");
    EXPECT_EQ(pseudo_localize("Save {count} PDFs"),
              "\u27e6\u0160\u00e5v\u00e9 {count} PDF\u0161 ~~~~~~\u27e7");
    EXPECT_EQ(pseudo_localize("x"), "\u27e6x ~\u27e7");
    EXPECT_EQ(pseudo_localize(std::string(20, 'x')), "\u27e6" + std::string(20, 'x') + " ~~~~~~~\u27e7");
    EXPECT_EQ(pseudo_localize(std::string(100, 'b')),
              "\u27e6" + std::string(100, 'b') + " " + std::string(35, '~') + "\u27e7");
    // Characters, not bytes, are counted: three two-byte letters get 2.
    EXPECT_EQ(pseudo_localize("\u00e9\u00e9\u00e9"), "\u27e6\u00e9\u00e9\u00e9 ~~\u27e7");
}

TEST(Pseudo, SwitchRewritesEnglishTemplatesOnly) {
    // The switch belongs to the whole process. This check comes before it is turned on, so leaving
    // the test here can't leave it on for others.
    ASSERT_FALSE(pseudo_localization()) << "off when the process starts";
    set_pseudo_localization(true);
    // The checks up to the switch going off again are non-fatal on purpose: a fatal one would
    // leave the test early with the pseudo-language still on.
    EXPECT_EQ(t(Lang::En, "home.open"), pseudo_localize("Open Files\u2026"));
    // The template is rewritten first and filled afterwards. The four tildes come from the 11
    // characters of "Open {name}"; the 8 of "Open Ana" would give three.
    EXPECT_EQ(fill(Lang::En, "Open {name}", {{"name", "Ana"}}), "\u27e6\u00d6p\u00e9\u00f1 Ana ~~~~\u27e7")
        << "values are never rewritten";
    EXPECT_EQ(t(Lang::Es, "naming.fallback"), "documento");
    set_pseudo_localization(false);
    EXPECT_EQ(t(Lang::En, "naming.fallback"), "document");
}
