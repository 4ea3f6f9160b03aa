/*
 * Builds descriptions of the wire types: records, tuples and enums, with their names, fields and
 * attributes. A `TypeCollection` holds each type once; asking it for a type by id runs that type's
 * describe function on first mention, which may in turn ask for the types of its fields. The
 * builders collect the parts of one type, and `build()` applies the renaming style and hands the
 * result over. Types refer to one another by module and name, which `resolve` turns back into a
 * definition.
 */
#include "dorvex_core/describe.hpp"

#include "ascii.hpp"
#include "morla_utils/panic.hpp"

namespace dorvex_core::describe {

std::string rename(std::string_view name, RenameAll style) {
    std::string out;
    // Leaves room for four underscores before the text has to grow.
    out.reserve(name.size() + 4);
    switch (style) {
        case RenameAll::Lowercase:
            for (const char c : name) out += ascii::lower(c);
            break;
        case RenameAll::SnakeCase:
            for (std::size_t i = 0; i < name.size(); ++i) {
                const char c = name[i];
                // Each capital after the first character starts a new word: "TabWidth" gives
                // "tab_width", but a run of capitals is split too, so "PDFPage" gives
                // "p_d_f_page".
                if (c >= 'A' && c <= 'Z') {
                    if (i > 0) out += '_';
                    out += static_cast<char>(c - 'A' + 'a');
                } else {
                    out += c;
                }
            }
            break;
        case RenameAll::CamelCase: {
            bool upper = false;
            for (const char c : name) {
                if (c == '_') {
                    // Leading underscores are dropped without raising the next letter:
                    // "_target_os" gives "targetOs". Doubled ones count as one.
                    upper = !out.empty();
                    continue;
                }
                out += (upper && c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
                upper = false;
            }
            break;
        }
    }
    return out;
}

// Module and name together identify a type, so two modules may use the same name.
const NamedType* TypeCollection::find(std::string_view module, std::string_view name) const {
    for (const auto& t : types_)
        if (t.module == module && t.name == name) return &t;
    return nullptr;
}

const NamedType& TypeCollection::resolve(const Type& named) const {
    const NamedType* t = find(named.module, named.name);
    if (!t) morla_utils::panic("type expression names a type the collection does not hold");
    return *t;
}

// Returns a reference by name, not the definition. `at` is an index because `describe` may add
// further types to `types_` while this one is being built.
Type TypeCollection::named(std::type_index id, NamedType (*describe)(TypeCollection&)) {
    std::size_t at;
    if (const auto it = index_.find(id); it != index_.end()) {
        at = it->second;
        // An empty name marks a place whose description is still running. If A names B and B names
        // A, the second request for A ends here, so cycles through other types are refused as
        // well.
        if (types_[at].name.empty()) morla_utils::panic("a type's description refers to the type itself");
    } else {
        // Held before the definition is built, so that the types its fields
        // name come after it and a second mention finds it.
        at = types_.size();
        index_.emplace(id, at);
        types_.emplace_back();
        NamedType t = describe(*this);
        // A finished type without a name would look like one still being built.
        if (t.name.empty()) morla_utils::panic("a described type needs a name");
        types_[at] = std::move(t);
    }
    Type r;
    r.kind = Type::Kind::Named;
    r.name = types_[at].name;
    r.module = types_[at].module;
    return r;
}

namespace {
NamedType named_type(std::string name, std::string module, std::string description, Definition::Shape shape) {
    NamedType t;
    t.name = std::move(name);
    t.module = std::move(module);
    t.description = std::move(description);
    t.definition.shape = shape;
    return t;
}
}  // namespace

RecordBuilder::RecordBuilder(TypeCollection& c, std::string name, std::string module, std::string description)
    : c_(c),
      type_(named_type(std::move(name), std::move(module), std::move(description),
                       Definition::Shape::Record)) {}

// Applies to the field added last, so it has to follow that field directly.
RecordBuilder& RecordBuilder::field_default() {
    if (type_.definition.fields.empty()) morla_utils::panic("field_default before any field");
    type_.definition.fields.back().default_ = true;
    return *this;
}
RecordBuilder& RecordBuilder::record_default() {
    type_.definition.attributes.default_ = true;
    return *this;
}
RecordBuilder& RecordBuilder::rename_all(RenameAll style) {
    type_.definition.attributes.rename_all = style;
    return *this;
}
// Renaming waits until here, so `rename_all` may come before or after the fields. The type is
// moved out, so a builder serves for one `build()`.
NamedType RecordBuilder::build() {
    if (const auto style = type_.definition.attributes.rename_all)
        for (auto& f : type_.definition.fields) f.wire_name = rename(f.name, *style);
    return std::move(type_);
}

TupleBuilder::TupleBuilder(TypeCollection& c, std::string name, std::string module, std::string description)
    : c_(c),
      type_(
          named_type(std::move(name), std::move(module), std::move(description), Definition::Shape::Tuple)) {}
TupleBuilder& TupleBuilder::transparent() {
    type_.definition.attributes.transparent = true;
    return *this;
}

EnumBuilder::EnumBuilder(TypeCollection& c, std::string name, std::string module, std::string description)
    : c_(c),
      type_(named_type(std::move(name), std::move(module), std::move(description), Definition::Shape::Enum)) {
}

Variant EnumBuilder::variant(std::string name, std::string description, Variant::Shape shape) {
    Variant v;
    // Copied before `name` is moved from on the next line; the wire name stays equal to it unless
    // a style is set.
    v.wire_name = name;
    v.name = std::move(name);
    v.description = std::move(description);
    v.shape = shape;
    return v;
}
EnumBuilder& EnumBuilder::unit(std::string name, std::string description) {
    type_.definition.variants.push_back(
        variant(std::move(name), std::move(description), Variant::Shape::Unit));
    return *this;
}
EnumBuilder& EnumBuilder::fields(std::string name, std::string description, std::vector<Field> fields) {
    Variant v = variant(std::move(name), std::move(description), Variant::Shape::Named);
    v.fields = std::move(fields);
    type_.definition.variants.push_back(std::move(v));
    return *this;
}
EnumBuilder& EnumBuilder::rename_all(RenameAll style) {
    type_.definition.attributes.rename_all = style;
    return *this;
}
EnumBuilder& EnumBuilder::tag(std::string key) {
    type_.definition.attributes.tag = std::move(key);
    return *this;
}
NamedType EnumBuilder::build() {
    if (const auto style = type_.definition.attributes.rename_all)
        for (auto& v : type_.definition.variants) v.wire_name = rename(v.name, *style);
    return std::move(type_);
}

}  // namespace dorvex_core::describe
