// The link element: destinations, their casts and value forms.
#include "morla_library/model/link.hpp"

#include "morla_library/foundations/args.hpp"
#include "morla_library/foundations/dict.hpp"
#include "morla_library/foundations/dynamic.hpp"
#include "morla_library/foundations/ty.hpp"
#include "morla_library/text/text.hpp"

MORLA_DEFINE_ELEMENT(morla_library::model::link::LinkElem)

namespace morla_library::model::link {

namespace fnd = foundations;
namespace cast = fnd::cast;
namespace ty = fnd::ty;
using fnd::ValueKind;
using morla_utils::err;

namespace {

bool is_location(const Value& v) noexcept {
    return introspection::location::location_from_value(v).has_value();
}

cast::AcceptedTypes dest_accepted() {
    return cast::accepted_types_of({&ty::kStrType, &ty::kDictType, &ty::kLocationType});
}

// The URL without the scheme its body text leaves out.
std::string_view strip_scheme(std::string_view url) noexcept {
    if (url.size() > 6 && url.substr(0, 7) == "mailto:") return url.substr(7);
    if (url.size() >= 4 && url.substr(0, 4) == "tel:") return url.substr(4);
    return url;
}

Value length_value(layout::Abs a) { return Value::from_length(layout::Length::from_abs(a)); }

}  // namespace

HintedResult<Str> url_from_value(Value v) {
    MORLA_TRY_ASSIGN(Str url, fnd::args::StrCast::cast(std::move(v)));
    if (url.empty()) return err(diag::HintedString(Str("URL must not be empty")));
    if (url.size() > kMaxUrlLen) return err(diag::HintedString(Str("URL is too long")));
    return url;
}

HintedResult<LinkDest> link_dest_from_value(Value v) {
    if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
        MORLA_TRY_ASSIGN(Str url, url_from_value(std::move(v)));
        return LinkDest(std::move(url));
    }
    if (v.is(ValueKind::Dict)) {
        MORLA_TRY_ASSIGN(PagedPosition pos, fnd::elem_casts::position_from_value(std::move(v)));
        return LinkDest(pos);
    }
    if (std::optional<Location> loc = introspection::location::location_from_value(v)) return LinkDest(*loc);
    return err(cast::expected_found_error(dest_accepted(), v));
}

HintedResult<LinkTarget> link_target_from_value(Value v) {
    if (v.is(ValueKind::Label)) return LinkTarget(v.as_label());
    if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Dict) || is_location(v)) {
        MORLA_TRY_ASSIGN(LinkDest dest, link_dest_from_value(std::move(v)));
        return LinkTarget(std::move(dest));
    }
    return err(cast::expected_found_error(fnd::args::LinkTargetCast::input(), v));
}

Value link_dest_to_value(const LinkDest& dest) {
    if (const Str* url = dest.url()) return Value::from_str(*url);
    if (const PagedPosition* p = dest.position()) {
        fnd::Dict d;
        d.insert(Str("page"), Value::from_int(static_cast<std::int64_t>(p->page)));
        d.insert(Str("x"), length_value(p->point.x));
        d.insert(Str("y"), length_value(p->point.y));
        return Value::from_dict(std::move(d));
    }
    return introspection::location::location_value(*dest.location());
}

Value link_target_to_value(const LinkTarget& target) {
    if (const Label* l = target.label()) return Value::from_label(*l);
    return link_dest_to_value(*target.dest());
}

Content url_body_text(std::string_view url) { return text::text_elem_from_str(Str(strip_scheme(url))); }

diag::SourceResult<Content> LinkElem::construct(engine::Engine&, fnd::args::Args& args) {
    LinkElem e;
    MORLA_TRY_ASSIGN(e.dest, fnd::args::expect_positional<fnd::args::LinkTargetCast>(args, "destination"));
    MORLA_TRY_ASSIGN(std::optional<Content> body,
                     fnd::args::take_first_positional<fnd::args::ContentCast>(args));
    if (body) {
        e.body = std::move(*body);
    } else if (const LinkDest* d = e.dest.dest(); d && d->url()) {
        e.body = url_body_text(d->url()->view());
    } else {
        return err(diag::DiagnosticList{args.missing_argument("body")});
    }
    return fnd::content::content_new(std::move(e));
}

const void* LinkElem::capability(fnd::content::CapabilityId id) {
    static const fnd::content::Locatable kLocatable{};
    return id == &fnd::content::Locatable::kTag ? &kLocatable : nullptr;
}

}  // namespace morla_library::model::link

namespace morla_library::foundations::field_value {

void FieldValue<model::link::LinkDest>::hash(const model::link::LinkDest& d, morla_utils::Hasher& h) {
    if (const Str* url = d.url()) {
        h.write_variant(0);
        h.write_str(url->view());
    } else if (const auto* p = d.position()) {
        h.write_variant(1);
        h.write_u64(p->page);
        h.write_f64(p->point.x.to_raw());
        h.write_f64(p->point.y.to_raw());
    } else {
        h.write_variant(2);
        h.write_hash(d.location()->hash());
    }
}

void FieldValue<model::link::LinkTarget>::hash(const model::link::LinkTarget& t, morla_utils::Hasher& h) {
    if (const auto* l = t.label()) {
        h.write_variant(1);
        h.write_u64(l->raw());
    } else {
        h.write_variant(0);
        FieldValue<model::link::LinkDest>::hash(*t.dest(), h);
    }
}

}  // namespace morla_library::foundations::field_value
