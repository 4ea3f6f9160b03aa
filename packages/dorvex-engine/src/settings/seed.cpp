/*
 * Takes the language an installer left in a small JSON file and puts it in the settings, at most
 * once. The bytes are read up to a cap, passed through a strict event reader that knows three
 * keys, then checked for schema and language. The language is set only if none has been chosen
 * yet. The file is deleted afterwards whether or not it was of use, except when the settings
 * themselves couldn't be read, in which case it stays for the next start. The last function ties
 * these steps to the real settings store.
 */
#include "dorvex_engine/settings/seed.hpp"

#include <algorithm>
#include <cerrno>

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "dorvex_engine/intake/launch.hpp"
#include "dorvex_engine/settings/store.hpp"
#include "dorvex_engine/logging.hpp"

namespace dorvex_engine::settings::seed {

namespace {

using dorvex_core::i18n::Lang;

std::shared_ptr<spdlog::logger> log() { return logging::logger("dorvex_engine::settings::seed"); }

// Reads the top-level object's three keys and skips everything else; the
// parser itself is not recursive, so nesting costs no stack.
class SeedReader : public nlohmann::json_sax<nlohmann::json> {
public:
    // Filled key by key while parsing, so it is complete only once finish() has returned true.
    Seed seed;
    // Empty as long as nothing has been refused; finish() relies on that.
    std::string reason;

    // Call it after the parser has stopped. It finds keys that never came, which no parser event
    // can report; `installed_version` may be absent.
    bool finish() {
        if (!reason.empty()) return false;
        if (!seen_schema_) return fail("missing key `schema`");
        if (!seen_language_) return fail("missing key `ui_language`");
        return true;
    }

    bool null() override { return scalar(Type::Null, {}, 0); }
    bool boolean(bool) override { return scalar(Type::Other, {}, 0); }
    // The parser sends negative whole numbers here, so a schema of -1 is refused by type. 1.0
    // arrives as a float and is refused too.
    bool number_integer(number_integer_t) override { return scalar(Type::Other, {}, 0); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(Type::Unsigned, {}, v); }
    bool number_float(number_float_t, const string_t&) override { return scalar(Type::Other, {}, 0); }
    bool string(string_t& v) override { return scalar(Type::String, v, 0); }
    bool binary(binary_t&) override { return scalar(Type::Other, {}, 0); }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        // Keys of nested objects are passed over: in {"x": {"schema": 2}} the inner key neither
        // counts as seen nor changes current_.
        if (depth_ != 1) return true;
        if (k == "schema") {
            current_ = Key::Schema;
            if (seen_schema_) return fail("key `schema` given twice");
            seen_schema_ = true;
        } else if (k == "ui_language") {
            current_ = Key::Language;
            if (seen_language_) return fail("key `ui_language` given twice");
            seen_language_ = true;
        } else if (k == "installed_version") {
            current_ = Key::Version;
            if (seen_version_) return fail("key `installed_version` given twice");
            seen_version_ = true;
        } else {
            current_ = Key::Other;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // The reader's own words and place, without its exception tag.
        std::string_view what = e.what();
        // Cuts the leading bracketed tag and the space after it. Should no "] " follow, npos + 2
        // wraps round to 1 and just the bracket goes.
        if (what.starts_with('[')) what.remove_prefix(std::min(what.size(), what.find("] ") + 2));
        if (reason.empty()) reason = std::string(what);
        return false;
    }

private:
    enum class Type { Null, Unsigned, String, Other };
    enum class Key { Schema, Language, Version, Other };

    // The false it returns travels back through the event method and makes the parser stop, so the
    // first refusal is the one reported.
    bool fail(std::string why) {
        reason = std::move(why);
        return false;
    }
    bool open(bool object) {
        if (depth_ == 0 && !object) return fail("the seed isn't a JSON object");
        // A known key can't hold an object or array: {"schema": [1]} stops here. Under an unknown
        // key the nesting is entered and ignored.
        if (depth_ == 1 && current_ != Key::Other) return wrong_type();
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }
    bool scalar(Type type, std::string_view text, std::uint64_t number) {
        if (depth_ == 0) return fail("the seed isn't a JSON object");
        if (depth_ > 1) return true;
        switch (current_) {
            case Key::Schema:
                // The bound is the largest 32-bit value, so the cast below loses nothing;
                // 4294967296 is refused, not wrapped to 0.
                if (type != Type::Unsigned || number > 4294967295u) return wrong_type();
                seed.schema = static_cast<std::uint32_t>(number);
                return true;
            case Key::Language:
                if (type != Type::String) return wrong_type();
                seed.ui_language = std::string(text);
                return true;
            case Key::Version:
                // Null leaves the version as it was, the same as leaving the key out.
                if (type == Type::Null) return true;
                if (type != Type::String) return wrong_type();
                seed.installed_version = std::string(text);
                return true;
            case Key::Other:
                return true;
        }
        return true;
    }
    bool wrong_type() {
        switch (current_) {
            case Key::Schema:
                return fail("`schema` must be a whole number from 0 to 4294967295");
            case Key::Language:
                return fail("`ui_language` must be a string");
            // Stands for the version key. An unknown key doesn't get here, since its values are
            // accepted whatever their type.
            default:
                return fail("`installed_version` must be a string or null");
        }
    }

    // 0 outside the top-level value, 1 directly inside the object, more within nested values.
    int depth_ = 0;
    // Changes at depth 1 only, so it still names the outer key while a nested value is being
    // skipped.
    Key current_ = Key::Other;
    bool seen_schema_ = false;
    bool seen_language_ = false;
    bool seen_version_ = false;
};

}  // namespace

morla_utils::Result<Seed, std::string> parse_seed(std::string_view bytes) {
    // The JSON library skips this mark without a word, so it has to be refused before parsing.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return morla_utils::err(std::string("a byte-order mark before the object"));
    SeedReader reader;
    // The last argument makes parsing strict: anything but white space after the object is an
    // error.
    const bool parsed = nlohmann::json::sax_parse(bytes, &reader, nlohmann::json::input_format_t::json, true);
    if (!parsed || !reader.finish()) return morla_utils::err(std::move(reader.reason));
    return std::move(reader.seed);
}

morla_utils::Result<Lang, std::string> seed_language(std::string_view bytes) {
    auto seed = parse_seed(bytes);
    if (!seed.is_ok()) return morla_utils::err(std::move(seed).error());
    // Checked before the language, so a seed with another schema is reported by its number even if
    // its language is unknown as well.
    if (seed.value().schema != 1)
        return morla_utils::err("schema " + std::to_string(seed.value().schema) + " (this version reads 1)");
    // Codes are matched exactly; "EN" or "en-US" counts as unknown.
    if (seed.value().ui_language == "en") return Lang::En;
    if (seed.value().ui_language == "es") return Lang::Es;
    return morla_utils::err("unknown language `" + seed.value().ui_language + "`");
}

void remove_seed(const std::filesystem::path& path) {
    // A seed already gone is the result wanted, so it isn't logged.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        log()->warn("couldn't delete the install seed: {}",
                    std::error_code(errno, std::generic_category()).message());
}

void apply_install_seed(const SeedTarget& target, const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / SEED_FILE;
    // With unreadable settings the store holds defaults, so it can't tell whether a language was
    // chosen, and setting one would write over the file that couldn't be read. lstat looks at the
    // entry itself, so a dangling link counts as a seed too.
    if (target.read_failed) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) {
            log()->warn("the settings can't be read now; the install seed waits for the next start");
            return;
        }
    }
    using Fault = intake::launch::CappedRead::Fault;
    const intake::launch::CappedRead read = intake::launch::read_regular_capped(path, SEED_LIMIT);
    // No seed is the ordinary case: nothing to log and nothing to delete.
    if (read.fault == Fault::Unreadable && read.error == std::errc::no_such_file_or_directory) return;
    if (read.fault != Fault::None) {
        // Deleted even though unread; left in place it would bring the same warning at each start.
        remove_seed(path);
        const std::error_code why =
            read.fault == Fault::TooLarge ? std::make_error_code(std::errc::file_too_large) : read.error;
        log()->warn("the install seed can't be read; ignored: {}", why.message());
        return;
    }
    auto language = seed_language(read.bytes);
    if (!language.is_ok()) {
        log()->warn("the install seed is malformed ({}); ignored", language.error());
    } else if (target.language_chosen()) {
        log()->info("an install seed arrived after a language was chosen; left unapplied");
    } else if (std::optional<std::string> failed = target.set_language(language.value())) {
        log()->warn("the install seed's language couldn't be saved: {}", *failed);
    } else {
        log()->info("the install seed set the language ({})", language.value() == Lang::En ? "En" : "Es");
    }
    remove_seed(path);
}

void apply_install_seed(store::SettingsStore& store) {
    SeedTarget target;
    target.read_failed = store.read_failed();
    // Asked when the seed is applied, not when the target is built. Both functions hold the store
    // by reference, which is enough because the target is gone when this call ends.
    target.language_chosen = [&store] { return store.snapshot().language_chosen; };
    target.set_language = [&store](Lang lang) -> std::optional<std::string> {
        auto set = store.set_language(lang == Lang::Es ? UiLanguage::Es : UiLanguage::En);
        if (set.is_err()) return set.error().fmt();
        return std::nullopt;
    };
    apply_install_seed(target, store.dir());
}

}  // namespace dorvex_engine::settings::seed
