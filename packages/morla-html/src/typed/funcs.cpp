// The typed element functions of the `html` module: one native function per
// row of the typed-element table, its parameters the row's attributes and
// the global ones, each cast by its type.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "morla_html/elem.hpp"
#include "morla_html/hinted.hpp"
#include "morla_html/typed/attr_type.hpp"
#include "morla_library/foundations/func/args.hpp"
#include "morla_library/foundations/func/native.hpp"
#include "morla_library/foundations/value/ty.hpp"
#include "morla_utils/pico.hpp"
#include "typed/tables.hpp"

namespace morla_html::typed {

namespace fnd = morla_library::foundations;
namespace native = fnd::native;
namespace diag = morla_library::diag;
using fnd::ValueKind;

namespace {

// The global attributes by name, for the lookup of each named argument.
struct GlobalIndex {
    // Pairs a name with its position in `kCatalogue`. The position is kept in one byte, so global
    // attributes must stay within the first 256 entries.
    std::vector<std::pair<std::string_view, std::uint8_t>> sorted;
    GlobalIndex() {
        // The global attributes are the leading entries of the catalogue, which is why counting
        // from zero finds them.
        for (std::size_t i = 0; i < global_attr_count(); ++i)
            sorted.emplace_back(detail::kCatalogue[i].name, static_cast<std::uint8_t>(i));
        // Pairs are ordered by name first, which is the order that the binary search in `find`
        // depends on.
        std::sort(sorted.begin(), sorted.end());
    }
    const CatalogueAttr* find(std::string_view name) const noexcept {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                                   [](const auto& e, std::string_view n) { return e.first < n; });
        if (it == sorted.end() || it->first != name) return nullptr;
        return &detail::kCatalogue[it->second];
    }
};

const GlobalIndex& global_index() {
    static const GlobalIndex index;
    return index;
}

// The element's own attributes are searched first, so they win over a global one of the same name.
// A null result means that the name is neither.
const CatalogueAttr* find_attr(const TypedElementRow& row, std::string_view name) noexcept {
    for (std::uint8_t i : row.attrs)
        if (detail::kCatalogue[i].name == name) return &detail::kCatalogue[i];
    return global_index().find(name);
}

// Names are interned once per catalogue entry.
PicoStr attr_pico(const CatalogueAttr& attr) {
    static const std::unique_ptr<PicoStr[]> names = [] {
        auto p = std::make_unique<PicoStr[]>(detail::kCatalogueCount);
        for (std::size_t i = 0; i < detail::kCatalogueCount; ++i)
            p[i] = morla_utils::pico::pico_intern(detail::kCatalogue[i].name);
        return p;
    }();
    // The index comes from the address, so `attr` must be a reference into `kCatalogue` itself; a
    // copy of an entry would give a meaningless offset.
    return names[static_cast<std::size_t>(&attr - detail::kCatalogue)];
}

// Keeps names unique, which is why it can stop at the first match. A repeated name keeps its
// earlier place and gets the new value. No value removes the entry, so a flag set to true and then
// to false leaves nothing behind.
void set_attr(HtmlAttrs& attrs, PicoStr name, std::optional<CompactStr> value) {
    auto& items = attrs.items_mut();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].name != name) continue;
        if (value)
            items.make_mut()[i].value = std::move(*value);
        else
            items.erase(i);
        return;
    }
    if (value) attrs.push(name, std::move(*value));
}

// One function builds every typed element; `data` is the row number in `kTypedElements`. It casts
// the typed arguments first, then takes the raw attributes and the body, and puts them all into
// one element.
diag::SourceResult<fnd::Value> typed_elem_construct(std::uint64_t data, morla_library::engine::Engine&,
                                                    const fnd::context::Context&, fnd::args::Args& args) {
    const TypedElementRow& row = detail::kTypedElements[data];
    static const std::unique_ptr<PicoStr[]> tags = [] {
        auto p = std::make_unique<PicoStr[]>(detail::kTypedElementCount);
        for (std::size_t i = 0; i < detail::kTypedElementCount; ++i)
            p[i] = morla_utils::pico::pico_intern(detail::kTypedElements[i].name);
        return p;
    }();
    HtmlAttrs typed;
    // Typed attributes in the order written; a name given twice keeps the
    // later value.
    for (std::size_t i = 0; i < args.items.size();) {
        const fnd::args::Arg& arg = args.items[i];
        const CatalogueAttr* attr = arg.name ? find_attr(row, arg.name->view()) : nullptr;
        if (!attr) {
            // Arguments that are positional or not typed attributes stay in the list for the steps
            // after the loop.
            ++i;
            continue;
        }
        // Removal shifts the next argument into position `i`, so `i` is not advanced. It also ends
        // the use of `arg`, which refers into the list; `attr` points into the table and stays
        // valid.
        fnd::args::Arg taken = args.remove_item(i);
        CastOutcome out = cast_attr(detail::kAttrTypes[attr->ty], std::move(taken.value));
        if (out.index() == 2)
            return morla_utils::err(hinted_error_at(taken.value_span, std::get<2>(std::move(out))));
        set_attr(typed, attr_pico(*attr),
                 out.index() == 1 ? std::optional<CompactStr>(std::get<1>(std::move(out))) : std::nullopt);
    }
    MORLA_TRY_ASSIGN(std::optional<HtmlAttrs> raw, take_attrs_arg(args));
    MORLA_TRY_ASSIGN(std::optional<HtmlBody> body, take_body_arg(args));
    // Must come after the attributes and the body have been taken, because what is still in the
    // list now is reported as unexpected.
    MORLA_TRY(args.finish());
    HtmlElem elem = elem_with_tag(tags[data]);
    if (raw)
        elem.attrs = attrs_fold(std::move(typed), *raw);
    else if (!typed.empty())
        elem.attrs = std::move(typed);
    elem.body = std::move(body);
    return fnd::Value::from_content(fnd::content::content_new(std::move(elem)));
}

fnd::Value none_default() { return fnd::Value(); }

// Lists the parameters in a fixed order: body, raw attributes, global attributes, then those of
// the row. The names have to match what `typed_elem_construct` looks up, and both read them from
// the same tables.
std::vector<native::ParamInfo> typed_elem_params(std::uint64_t data) {
    const TypedElementRow& row = detail::kTypedElements[data];
    std::vector<native::ParamInfo> params;
    params.reserve(2 + global_attr_count() + row.attrs.size());
    native::ParamInfo body = native::param_named(
        "body", fnd::cast::accepted_types_of({&fnd::ty::kNoneType, &fnd::ty::kContentType}),
        "The contents of the HTML element.", &none_default);
    // The helper makes a named parameter, so the two flags are switched to have the body passed by
    // position only.
    body.positional = true;
    body.named = false;
    params.push_back(std::move(body));
    params.push_back(native::param_named("attrs", fnd::cast::AcceptedTypes::of_type(fnd::ty::kDictType),
                                         "Further attributes, as for `html.elem`."));
    auto add = [&](const CatalogueAttr& a) {
        params.push_back(native::param_named(a.name, describe_attr(detail::kAttrTypes[a.ty]), a.docs));
    };
    for (std::size_t i = 0; i < global_attr_count(); ++i) add(detail::kCatalogue[i]);
    for (std::uint8_t i : row.attrs) add(detail::kCatalogue[i]);
    return params;
}

fnd::cast::AcceptedTypes returns_content() { return native::returns_content(); }

constexpr std::string_view kKeywords[] = {"typed-html"};

// Keeps the titles alive alongside the records. Both arrays are on the heap, so their contents
// keep their addresses when the list is returned or moved.
struct FuncList {
    std::unique_ptr<native::NativeFuncRecord[]> records;
    std::unique_ptr<std::string[]> titles;
};

}  // namespace

// The records are built once, on the first call, and kept in a static, so the returned span stays
// valid after the call.
std::span<const native::NativeFuncRecord> typed_element_funcs() {
    static const FuncList list = [] {
        const std::size_t n = detail::kTypedElementCount;
        FuncList l{std::make_unique<native::NativeFuncRecord[]>(n), std::make_unique<std::string[]>(n)};
        for (std::size_t i = 0; i < n; ++i) {
            const TypedElementRow& row = detail::kTypedElements[i];
            std::string& title = l.titles[i];
            title = row.name;
            // Capitalizes the first letter for display, as in `Figure` for `figure`; only the
            // letters a to z are changed.
            if (title[0] >= 'a' && title[0] <= 'z') title[0] = static_cast<char>(title[0] - 'a' + 'A');
            native::NativeFuncRecord& r = l.records[i];
            r.call_with_data = &typed_elem_construct;
            // The row number comes back as `data` in both callbacks, which is how they know which
            // element they serve.
            r.data = i;
            r.name = row.name;
            r.title = title;
            r.docs = row.docs;
            r.keywords = kKeywords;
            r.params_with_data = &typed_elem_params;
            r.returns = &returns_content;
        }
        return l;
    }();
    return {list.records.get(), detail::kTypedElementCount};
}

}  // namespace morla_html::typed
