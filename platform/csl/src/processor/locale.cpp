/*
 * Turns a language code into the terms, date formats and options one style is rendered with. The
 * code is brought to one spelling, then the matching locales are listed by priority, the style's
 * own overrides before the locale files. That order settles conflicts: for dates and options the
 * first locale with a value wins, and term lookups take the first match. The results point into
 * the style and the files, so both must outlive the LocaleData.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "internal.hpp"

namespace platform_csl {

namespace {

// The dialect a bare language code means, as the locale files name them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 46> kPrimaryDialects{{
    {"af", "af-ZA"}, {"ar", "ar"},    {"bg", "bg-BG"}, {"ca", "ca-AD"}, {"cs", "cs-CZ"}, {"cy", "cy-GB"},
    {"da", "da-DK"}, {"de", "de-DE"}, {"el", "el-GR"}, {"en", "en-US"}, {"es", "es-ES"}, {"et", "et-EE"},
    {"eu", "eu"},    {"fa", "fa-IR"}, {"fi", "fi-FI"}, {"fr", "fr-FR"}, {"he", "he-IL"}, {"hi", "hi-IN"},
    {"hr", "hr-HR"}, {"hu", "hu-HU"}, {"id", "id-ID"}, {"is", "is-IS"}, {"it", "it-IT"}, {"ja", "ja-JP"},
    {"km", "km-KH"}, {"ko", "ko-KR"}, {"la", "la"},    {"lt", "lt-LT"}, {"lv", "lv-LV"}, {"mn", "mn-MN"},
    {"nb", "nb-NO"}, {"nl", "nl-NL"}, {"nn", "nn-NO"}, {"pl", "pl-PL"}, {"pt", "pt-PT"}, {"ro", "ro-RO"},
    {"ru", "ru-RU"}, {"sk", "sk-SK"}, {"sl", "sl-SI"}, {"sr", "sr-RS"}, {"sv", "sv-SE"}, {"th", "th-TH"},
    {"tr", "tr-TR"}, {"uk", "uk-UA"}, {"vi", "vi-VN"}, {"zh", "zh-CN"},
}};

// "de-at" and "de_AT" as "de-AT".
std::string normalize_code(std::string_view code) {
    std::string out;
    bool region = false;
    for (char c : code) {
        if (c == '_' || c == '-') {
            out += '-';
            // Stays set, so everything after the first separator is put in capitals and only the
            // letters before it are lowered.
            region = true;
        } else if (c >= 'A' && c <= 'Z' && !region) {
            out += char(c - 'A' + 'a');
        } else if (c >= 'a' && c <= 'z' && region) {
            out += char(c - 'a' + 'A');
        } else {
            out += c;
        }
    }
    return out;
}

std::string_view base_language(std::string_view code) {
    // Without a dash, find gives npos and min turns that into the full length, so "fr" comes back
    // whole. The result views the caller's string.
    return code.substr(0, std::min(code.find('-'), code.size()));
}

}  // namespace

const Locale* LocaleList::find(std::string_view code) const {
    for (const Locale& l : locales_)
        if (l.lang == code) return &l;
    return nullptr;
}

// "de-AT" gives de-AT, de-DE, en-US. "en" gives en-US once, because push drops duplicates. A bare
// language missing from the table gives en-US alone.
std::vector<std::string> locale_fallback_chain(std::string_view code) {
    std::vector<std::string> chain;
    auto push = [&](std::string c) {
        if (!c.empty() && std::find(chain.begin(), chain.end(), c) == chain.end())
            chain.push_back(std::move(c));
    };
    std::string norm = normalize_code(code);
    std::string_view base = base_language(norm);
    if (norm.size() > base.size()) push(norm);
    for (const auto& [lang, dialect] : kPrimaryDialects) {
        if (lang == base) push(std::string(dialect));
    }
    push("en-US");
    return chain;
}

namespace detail {

LocaleData::LocaleData(const Style& style, std::string_view code, const LocaleFiles* files) {
    std::string norm = normalize_code(code.empty() ? std::string_view(style.default_locale) : code);
    if (norm.empty()) norm = "en-US";
    std::string_view base = base_language(norm);

    std::vector<const Locale*> chain;
    // The style's overrides: the exact code, the bare language, then those
    // for every language.
    for (int pass = 0; pass < 3; ++pass) {
        for (const Locale& l : style.locales) {
            // For "de-AT" the passes take "de-AT", then "de", then locales with no language. For
            // plain "de" the base equals the code, so the second test keeps the same locale from
            // being listed twice.
            bool hit = pass == 0   ? (l.lang == norm)
                       : pass == 1 ? (l.lang == base && l.lang != norm)
                                   : l.lang.empty();
            if (hit) chain.push_back(&l);
        }
    }
    if (files) {
        for (const std::string& c : locale_fallback_chain(norm)) {
            if (const Locale* l = files->find(c)) chain.push_back(l);
        }
    }

    bool have_quote_option = false, have_ordinal_option = false;
    for (const Locale* l : chain) {
        // Terms are appended, not replaced, so an override of one form leaves the other forms of
        // that name to later locales.
        for (const Term& t : l->terms) terms_[t.name].push_back(&t);
        if (!date_text_ && l->date_text) date_text_ = &*l->date_text;
        if (!date_numeric_ && l->date_numeric) date_numeric_ = &*l->date_numeric;
        // The separate flag lets an explicit false win: without it, a style's false would look
        // unset and a later locale's true would replace it.
        if (!have_quote_option && l->punctuation_in_quote) {
            have_quote_option = true;
            punctuation_in_quote_ = *l->punctuation_in_quote;
        }
        if (!have_ordinal_option && l->limit_day_ordinals_to_day_1) {
            have_ordinal_option = true;
            limit_day_ordinals_ = *l->limit_day_ordinals_to_day_1;
        }
    }
}

const Term* LocaleData::find(std::string_view name, TermForm form, std::optional<Gender> gender_form) const {
    auto it = terms_.find(std::string(name));
    if (it == terms_.end()) return nullptr;
    TermForm forms[3] = {form, form, TermForm::long_form};
    int count = 1;
    // A symbol is looked up as symbol, short, then long, and a short verb as verb_short, verb,
    // then long.
    if (form == TermForm::symbol || form == TermForm::verb_short) {
        forms[1] = form == TermForm::symbol ? TermForm::short_form : TermForm::verb;
        count = 3;
    } else if (form != TermForm::long_form) {
        count = 2;
    }
    for (int i = 0; i < count; ++i) {
        // The agreeing gender first, then a term of no gender.
        for (const Term* t : it->second)
            if (t->form == forms[i] && t->gender_form == gender_form) return t;
        // Both gender passes finish within one form before the next is tried, so a genderless
        // symbol beats a short form of the wanted gender.
        if (gender_form) {
            for (const Term* t : it->second)
                if (t->form == forms[i] && !t->gender_form) return t;
        }
    }
    return nullptr;
}

std::string_view LocaleData::text(std::string_view name, TermForm form, bool plural) const {
    const Term* t = find(name, form);
    if (!t) return {};
    // A term without a plural gives its single text even when a plural is asked for.
    return plural && t->has_plural ? std::string_view(t->multiple) : std::string_view(t->single);
}

std::optional<Gender> LocaleData::gender(std::string_view name) const {
    auto it = terms_.find(std::string(name));
    if (it == terms_.end()) return std::nullopt;
    for (const Term* t : it->second)
        if (t->gender) return t->gender;
    return std::nullopt;
}

}  // namespace detail
}  // namespace platform_csl
