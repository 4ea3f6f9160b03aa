// The document element and the document's metadata record.
#include "morla_library/model/document.hpp"

#include "morla_library/foundations/styles/styles.hpp"
#include "morla_library/text/text.hpp"

// Moves document metadata between the element, the style chain and the info record. A document
// element turns its set fields into style properties, and the info functions later read those
// properties back from a chain. Both info functions update a record the caller owns, so they can
// run for several chains in turn. They differ in who wins: metadata from a later chain replaces
// what is there, while the first locale found is kept.
MORLA_DEFINE_ELEMENT(morla_library::model::document::DocumentElem)

namespace morla_library::model::document {

namespace fnd = foundations;
using fnd::styles::style_chain_get;
using fnd::styles::StyleChain;

namespace {

template <auto Member>
constexpr std::uint8_t field_of() {
    return static_cast<std::uint8_t>(el::field_index_of<DocumentElem, Member>());
}

// Null means that no style in the chain sets the field, which callers must tell apart from a field
// set to none.
template <auto Member, class T>
const T* newest(const StyleChain& chain) {
    return style_chain_get<T>(chain, fnd::content::element_of<DocumentElem>(), field_of<Member>());
}

std::optional<std::string> plain(const std::optional<Content>& c) {
    if (!c) return std::nullopt;
    return std::string(fnd::content::content_plain_text(*c).view());
}

std::vector<std::string> strings(const std::vector<Str>& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const Str& s : list) out.emplace_back(s.view());
    return out;
}

}  // namespace

fnd::styles::Styles document_style_defaults(const Content& elem, const StyleChain&) {
    const DocumentElem& d = elem.as<DocumentElem>();
    fnd::styles::Styles out;
    // Only fields given on the element are pushed, so a field left out does not hide a value set
    // further out in the chain.
    if (d.format) out.push(el::property<DocumentElem, field_of<&DocumentElem::format>()>(*d.format));
    if (d.title) out.push(el::property<DocumentElem, field_of<&DocumentElem::title>()>(*d.title));
    if (d.author) out.push(el::property<DocumentElem, field_of<&DocumentElem::author>()>(*d.author));
    if (d.description)
        out.push(el::property<DocumentElem, field_of<&DocumentElem::description>()>(*d.description));
    if (d.keywords) out.push(el::property<DocumentElem, field_of<&DocumentElem::keywords>()>(*d.keywords));
    if (d.date) out.push(el::property<DocumentElem, field_of<&DocumentElem::date>()>(*d.date));
    return out;
}

const void* DocumentElem::capability(fnd::content::CapabilityId id) noexcept {
    static constexpr fnd::content::ShowSettable kShowSet{&document_style_defaults};
    if (id == &fnd::content::ShowSettable::kTag) return &kShowSet;
    return fnd::content::marker_capability<fnd::content::Locatable>(id);
}

// A field the chain does not set keeps its value in info. One set to none is overwritten: a title
// of none clears an earlier title.
void document_info_from_styles(DocumentInfo& info, const StyleChain& chain) {
    if (const auto* v = newest<&DocumentElem::title, std::optional<Content>>(chain)) info.title = plain(*v);
    if (const auto* v = newest<&DocumentElem::author, std::vector<Str>>(chain)) info.author = strings(*v);
    if (const auto* v = newest<&DocumentElem::description, std::optional<Content>>(chain))
        info.description = plain(*v);
    if (const auto* v = newest<&DocumentElem::keywords, std::vector<Str>>(chain)) info.keywords = strings(*v);
    if (const auto* v = newest<&DocumentElem::date, Smart<std::optional<Datetime>>>(chain)) {
        // The date has three outcomes, auto, none and a given date, and the record keeps them
        // apart.
        if (v->is_auto()) {
            info.date = DocumentInfo::Auto{};
        } else if (!v->get()) {
            info.date = DocumentInfo::None{};
        } else {
            info.date = *v->get();
        }
    }
}

void document_info_locale_from_styles(DocumentInfo& info, const StyleChain& chain) {
    if (info.locale) return;
    const fnd::content::ElementRecord& text = fnd::content::element_of<text::TextElem>();
    const auto* lang = style_chain_get<text::lang::Lang>(chain, text, text::TextElem::kLang);
    const auto* region =
        style_chain_get<std::optional<text::lang::Region>>(chain, text, text::TextElem::kRegion);
    // Leaving the locale unset here lets a later call with another chain still fill it.
    if (!lang && !region) return;
    DocumentInfo::Locale locale;
    // A region set without a language is paired with English: region "AT" alone gives "en" and
    // "AT".
    locale.lang = lang ? std::string(lang->as_str()) : std::string("en");
    // The region property can be present and still hold none, hence the two checks.
    if (region && *region) locale.region = std::string((*region)->as_str());
    info.locale = std::move(locale);
}

}  // namespace morla_library::model::document
