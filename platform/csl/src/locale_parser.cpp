/*
 * Reads a CSL locale from XML into a Locale. parse_locale builds the XML tree, checks the root
 * element and lets Reader::read_locale walk the children, filling style options, the two date
 * forms and the terms. The first problem stops the walk: the reader holds the message, false
 * travels up, and parse_locale returns the message as its error. The Locale being filled is then
 * dropped, so callers never see a half-read one.
 */
#include "platform_csl/locale_parser.hpp"

#include "reader.hpp"

namespace platform_csl {

namespace detail {

namespace {

// The first digit must be 1 to 9, so "ordinal-05" does not qualify although it has the same
// length.
bool is_ordinal_two_digits(std::string_view name) {
    // "ordinal-10" to "ordinal-99" match the last two digits unless told otherwise.
    return name.size() == 10 && name.starts_with("ordinal-") && name[8] >= '1' && name[8] <= '9' &&
           name[9] >= '0' && name[9] <= '9';
}

}  // namespace

// Adds to out and does not clear it, so out should be fresh; after a false return it may be partly
// filled. Each false must come with an error recorded in the reader, because parse_locale
// dereferences that error without a test.
bool Reader::read_locale(const XmlNode& node, Locale& out) {
    if (const std::string_view* lang = node.attribute("xml:lang")) out.lang = *lang;
    // One table for two attributes: `gender` states the gender of the term itself, `gender-form`
    // the gender of the noun that this variant of the term goes with.
    const Names<Gender> genders = {
        {"neuter", Gender::neuter}, {"masculine", Gender::masculine}, {"feminine", Gender::feminine}};
    for (const XmlNode& child : node.children) {
        if (child.name == "info") continue;
        if (child.name == "style-options") {
            if (!read_bool(child, "punctuation-in-quote", out.punctuation_in_quote) ||
                !read_bool(child, "limit-day-ordinals-to-day-1", out.limit_day_ordinals_to_day_1))
                return false;
        } else if (child.name == "date") {
            // Optional so that a missing attribute can be told from a given one; without a form
            // there is no way to choose between the two slots below.
            std::optional<DateForm> form;
            if (!read_enum<DateForm>(child, "form",
                                     {{"text", DateForm::text}, {"numeric", DateForm::numeric}}, form))
                return false;
            if (!form) return fail(child, "a locale's `date` needs a `form`");
            // Filled as a local and moved into its slot only when both reads have succeeded. A
            // second `date` of the same form replaces the first.
            LocaleDate date;
            if (!read_rendering(child, date.rendering)) return false;
            if (!read_date_parts(child, date.parts)) return false;
            (*form == DateForm::text ? out.date_text : out.date_numeric) = std::move(date);
        } else if (child.name == "terms") {
            for (const XmlNode& t : child.children) {
                if (t.name != "term") return fail(t, cat("unexpected `", t.name, "` in `terms`"));
                const std::string_view* name = t.attribute("name");
                if (!name) return fail(t, "a `term` needs a `name`");
                // The term is added first and filled in place. The reference holds only until the
                // next emplace_back, which comes no sooner than the next `term`.
                Term& term = out.terms.emplace_back();
                term.name = *name;
                // Has to come before the attributes are read, so that an explicit `match` replaces
                // this default.
                if (is_ordinal_two_digits(term.name)) term.match = OrdinalMatch::last_two_digits;
                if (!read_term_form(t, term.form) || !read_enum<Gender>(t, "gender", genders, term.gender) ||
                    !read_enum<Gender>(t, "gender-form", genders, term.gender_form) ||
                    !read_enum<OrdinalMatch>(t, "match",
                                             {{"last-digit", OrdinalMatch::last_digit},
                                              {"last-two-digits", OrdinalMatch::last_two_digits},
                                              {"whole-number", OrdinalMatch::whole_number}},
                                             term.match))
                    return false;
                // A term without child elements has its text directly inside, as in `<term
                // name="and">and</term>`, and no plural is recorded for it.
                if (t.children.empty()) {
                    term.single = t.text;
                    continue;
                }
                for (const XmlNode& form : t.children) {
                    if (form.name == "single") {
                        term.single = form.text;
                    } else if (form.name == "multiple") {
                        term.multiple = form.text;
                        // Set even when the element is empty, which keeps an empty plural distinct
                        // from none at all.
                        term.has_plural = true;
                    } else {
                        return fail(form, cat("unexpected `", form.name, "` in `term`"));
                    }
                }
            }
        } else {
            return fail(child, cat("unexpected `", child.name, "` in `locale`"));
        }
    }
    return true;
}

}  // namespace detail

morla_utils::Result<Locale, std::string> parse_locale(std::string_view xml) {
    auto tree = detail::read_xml(xml);
    if (!tree) return morla_utils::err(std::move(tree).error());
    const detail::XmlNode& root = tree->root();
    // The reader refers to the tree, so the tree has to outlive it; both are locals of this
    // function.
    detail::Reader reader(*tree);
    if (root.name != "locale") {
        reader.fail(root, detail::cat("the root element is `", root.name, "`, not `locale`"));
        return morla_utils::err(*reader.error());
    }
    Locale locale;
    if (!reader.read_locale(root, locale)) return morla_utils::err(*reader.error());
    return locale;
}

}  // namespace platform_csl
