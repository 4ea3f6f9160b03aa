// Citations and citation groups.
#include "morla_library/model/cite.hpp"

#include "morla_library/casts.hpp"
#include "morla_library/model/bibliography/bibliography.hpp"
#include "morla_library/text/resolve.hpp"
#include "morla_library/text/text.hpp"

// Builds citations in three ways: from a call, from a set rule's arguments and from a reference
// that turns out to cite. The call and the set rule share one reader for the named settings, so
// both accept the same ones; the call stores them in an element, the set rule turns the given ones
// into style properties. Language and region are not arguments. They come from the style chain,
// either in synthesis or directly when a reference is converted, and they enter the element's
// hash.
MORLA_DEFINE_ELEMENT(morla_library::model::cite::CiteElem)
MORLA_DEFINE_ELEMENT(morla_library::model::cite::CiteGroup)

namespace morla_library::model::cite {

namespace fnd = foundations;

// Capabilities are matched by the address of their tag. The table is static, so the returned
// pointer outlives the call.
const void* CiteElem::capability(fnd::content::CapabilityId id) noexcept {
    static constexpr fnd::content::Synthesizable kSynthesizable{&cite_synthesize};
    if (id == &fnd::content::Synthesizable::kTag) return &kSynthesizable;
    return fnd::content::marker_capability<fnd::content::Locatable>(id);
}

void CiteElem::hash_internal(morla_utils::Hasher& h) const {
    bibliography::locale_fields_hash(lang, region, h);
}

diag::SourceResult<void> cite_synthesize(Content& elem, engine::Engine&,
                                         const fnd::styles::StyleChain& chain) {
    const text::Locale locale = text::locale_from_styles(chain);
    CiteElem& cite = elem.as_mut<CiteElem>();
    cite.lang = locale.lang;
    cite.region = locale.region;
    return {};
}

namespace {

template <std::size_t I, class C>
diag::SourceResult<std::optional<typename C::Output>> named(ar::Args& args) {
    return ar::take_named<C>(args, std::get<I>(CiteElem::kFields).name);
}

diag::SourceResult<void> read_settings(engine::Engine& engine, ar::Args& args, CiteElem& e) {
    MORLA_TRY_ASSIGN(e.supplement, (named<1, ar::OptionalContentCast>(args)));
    MORLA_TRY_ASSIGN(e.form, (named<2, ar::OptionalCiteFormCast>(args)));
    MORLA_TRY_ASSIGN(auto style, (named<3, ar::CiteStyleCast>(args)));
    // An absent style leaves the field unset, which is not the same as a given `auto`: only the
    // latter is stored, and so pushed by a set rule.
    if (style) {
        if (style->is_auto()) {
            e.style = fnd::smart::Smart<bibliography::CslStyleField>::auto_();
        } else {
            // The style is loaded while the arguments are read, so a loading error ends the call
            // or set rule itself.
            MORLA_TRY_ASSIGN(bibliography::CslStyleField loaded,
                             bibliography::csl_style_load(engine, style->get()));
            e.style = fnd::smart::Smart<bibliography::CslStyleField>::custom(std::move(loaded));
        }
    }
    return {};
}

template <std::size_t I, class T>
void push_if(fnd::styles::Styles& out, std::optional<T>& v) {
    // A setting that was not given adds no property, so an outer set rule for it stays in force.
    // The value is moved out, so e must not be used afterwards.
    if (v) out.push(el::property<CiteElem, I>(std::move(*v)));
}

}  // namespace

diag::SourceResult<Content> CiteElem::construct(engine::Engine& engine, ar::Args& args) {
    CiteElem e;
    MORLA_TRY_ASSIGN(e.key, ar::expect_positional<ar::LabelCast>(args, "key"));
    MORLA_TRY(read_settings(engine, args, e));
    return fnd::content::content_new(std::move(e));
}

diag::SourceResult<fnd::styles::Styles> CiteElem::set_rule(engine::Engine& engine, ar::Args& args) {
    // The element only holds the settings for a moment. The key is not read here, so a set rule
    // cannot give one.
    CiteElem e;
    MORLA_TRY(read_settings(engine, args, e));
    fnd::styles::Styles out;
    push_if<1>(out, e.supplement);
    push_if<2>(out, e.form);
    push_if<3>(out, e.style);
    return out;
}

Content cite_from_reference(const Content& ref, const fnd::styles::StyleChain& chain) {
    const reference::RefElem& r = ref.as<reference::RefElem>();
    CiteElem cite;
    cite.key = r.target;
    const auto supplement = reference::reference_effective_supplement(r, chain);
    // Auto and none both become an unset supplement, and so does a supplement for which content()
    // gives null.
    const Content* given = supplement.is_auto() || !supplement.get() ? nullptr : supplement.get()->content();
    cite.supplement = given ? std::optional<Content>(*given) : std::optional<Content>();
    const text::Locale locale = text::locale_from_styles(chain);
    cite.lang = locale.lang;
    cite.region = locale.region;
    return fnd::content::content_new(std::move(cite));
}

const fnd::cast::AcceptedTypes& cite_form_cast_info() {
    static const fnd::cast::AcceptedTypes* info =
        new fnd::cast::AcceptedTypes(ar::OptionalCiteFormCast::input());
    return *info;
}

}  // namespace morla_library::model::cite
