#include "typescript.hpp"

#include <map>
#include <string_view>

#include "dorvex_core/json/writer.hpp"
#include "morla_utils/panic.hpp"

namespace dvx_bindings {

namespace {

namespace describe = dorvex_core::describe;
using describe::Definition;
using describe::Field;
using describe::NamedType;
using describe::Type;
using describe::Variant;
using dorvex_desktop_lib::commands::CommandDescription;
using dorvex_desktop_lib::commands::EventDescription;

constexpr std::string_view LISTEN_DOC =
    R"(//
// With events, it also provides `transport()`, whose
//     listen(event: string, label: string | null, handler: (payload: unknown) => void): Promise<Unlisten>
// calls the handler with each event's JSON payload (for one window's label,
// or null for every target) and resolves, once listening, with the function
// that stops it.
)";

constexpr std::string_view HEADER =
    R"(// The page's bindings to the back end. Written by dvx-bindings from the type
// descriptions and the command catalogue: do not edit; run
//     build/bin/dvx-bindings apps/desktop/frontend/src/bindings.ts
// after a change to either.
//
// The front end's module "./invoke" provides one function:
//     invoke(command: string, args: Record<string, unknown>): Promise<unknown>
// It sends the command with its arguments (keys exactly as given here, in
// lowerCamelCase) and resolves with the reply's JSON value. When the back end
// answers with an error reply, it rejects with that reply's JSON value (an
// `AppError` object, never an `Error`); any other failure rejects with an
// `Error`, which the wrappers pass on.
@IMPORT@

/** A fallible command's answer. */
export type Result<T, E> = { status: "ok"; data: T } | { status: "error"; error: E };

async function attempt<T, E>(command: string, args: Record<string, unknown>): Promise<Result<T, E>> {
  try {
    return { status: "ok", data: (await invoke(command, args)) as T };
  } catch (e) {
    if (e instanceof Error) throw e;
    return { status: "error", error: e as E };
  }
}
)";

bool is_identifier(std::string_view s) {
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_' || ch == '$';
        const bool digit = ch >= '0' && ch <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

// The words no parameter may be called.
bool is_reserved(std::string_view s) {
    static constexpr std::string_view words[] = {
        "arguments", "await",      "break",     "case",   "catch",    "class",  "const",      "continue",
        "debugger",  "default",    "delete",    "do",     "else",     "enum",   "eval",       "export",
        "extends",   "false",      "finally",   "for",    "function", "if",     "implements", "import",
        "in",        "instanceof", "interface", "let",    "new",      "null",   "package",    "private",
        "protected", "public",     "return",    "static", "super",    "switch", "this",       "throw",
        "true",      "try",        "typeof",    "var",    "void",     "while",  "with",       "yield"};
    for (const auto w : words)
        if (w == s) return true;
    return false;
}

// A JSON string is a TypeScript string literal, so the wire writer's
// escaping serves for names and tags.
std::string literal(std::string_view s) { return dorvex_core::json::json_string(s); }

std::string property(std::string_view name) {
    return is_identifier(name) ? std::string(name) : literal(name);
}

// One documentation comment at `indent`, or nothing for an empty text; a
// long one is wrapped at spaces to keep lines within WIDTH bytes.
constexpr std::size_t WIDTH = 100;

void doc(std::string& out, std::string_view text, std::string_view indent) {
    if (text.empty()) return;
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == '/') {
            clean += "*\\";
        } else {
            clean += text[i] == '\n' ? ' ' : text[i];
        }
    }
    if (indent.size() + clean.size() + 7 <= WIDTH) {
        out += indent;
        out += "/** " + clean + " */\n";
        return;
    }
    out += indent;
    out += "/**\n";
    const std::size_t room = WIDTH > indent.size() + 3 ? WIDTH - indent.size() - 3 : 1;
    std::string_view rest = clean;
    while (!rest.empty()) {
        std::size_t cut = rest.size();
        if (cut > room) {
            cut = rest.rfind(' ', room);
            if (cut == std::string_view::npos || cut == 0) cut = rest.find(' ');
            if (cut == std::string_view::npos) cut = rest.size();
        }
        out += indent;
        out += " * ";
        out += rest.substr(0, cut);
        out += '\n';
        rest.remove_prefix(cut);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    out += indent;
    out += " */\n";
}

std::string type_expr(const Type& t);

// An operand of `[]`: unions need brackets.
std::string element(const Type& t) {
    std::string e = type_expr(t);
    return t.kind == Type::Kind::Nullable ? "(" + e + ")" : e;
}

std::string type_expr(const Type& t) {
    switch (t.kind) {
        case Type::Kind::Named:
            return t.name;
        case Type::Kind::Bool:
            return "boolean";
        case Type::Kind::Int:
        case Type::Kind::F64:
            return "number";
        case Type::Kind::Text:
            return "string";
        case Type::Kind::Nullable:
            return type_expr(t.args.at(0)) + " | null";
        case Type::Kind::List:
            return element(t.args.at(0)) + "[]";
        case Type::Kind::Map:
            return "Record<" + type_expr(t.args.at(0)) + ", " + type_expr(t.args.at(1)) + ">";
    }
    morla_utils::panic("type expression of an unknown kind");
}

std::string tuple(const std::vector<Type>& types) {
    std::string s = "[";
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i) s += ", ";
        s += type_expr(types[i]);
    }
    return s + "]";
}

// `{ a: T; b: U }` on one line, with `lead` members first (a tag).
std::string inline_object(const std::vector<Field>& fields, std::string_view lead) {
    std::string s = "{";
    bool any = false;
    if (!lead.empty()) {
        s += " ";
        s += lead;
        any = true;
    }
    for (const auto& f : fields) {
        s += any ? "; " : " ";
        s += property(f.wire_name);
        s += f.optional ? "?: " : ": ";
        s += type_expr(f.type);
        any = true;
    }
    return s + (any ? " }" : "}");
}

void record(std::string& out, const std::vector<Field>& fields) {
    out += "{\n";
    for (const auto& f : fields) {
        doc(out, f.description, "  ");
        out += "  ";
        out += property(f.wire_name);
        out += f.optional ? "?: " : ": ";
        out += type_expr(f.type);
        out += ";\n";
    }
    out += "}";
}

// One alternative of an enum's union.
std::string alternative(const Variant& v, const std::optional<std::string>& tag) {
    const std::string name = literal(v.wire_name);
    if (tag) {
        const std::string lead = property(*tag) + ": " + name;
        switch (v.shape) {
            case Variant::Shape::Unit:
                return "{ " + lead + " }";
            case Variant::Shape::Named:
                return inline_object(v.fields, lead);
            case Variant::Shape::Unnamed:
                // The one field's own members follow the tag.
                if (v.unnamed.size() != 1) morla_utils::panic("a tagged variant holds more than one field");
                return "({ " + lead + " } & " + type_expr(v.unnamed[0]) + ")";
        }
    }
    switch (v.shape) {
        case Variant::Shape::Unit:
            return name;
        case Variant::Shape::Named:
            return "{ " + property(v.wire_name) + ": " + inline_object(v.fields, "") + " }";
        case Variant::Shape::Unnamed:
            return "{ " + property(v.wire_name) + ": " +
                   (v.unnamed.size() == 1 ? type_expr(v.unnamed[0]) : tuple(v.unnamed)) + " }";
    }
    morla_utils::panic("variant of an unknown shape");
}

void named_type(std::string& out, const NamedType& t) {
    const Definition& d = t.definition;
    std::string text = t.description;
    if (!text.empty()) text += " ";
    text += "(" + t.module + "::" + t.name + ")";
    doc(out, text, "");
    out += "export type " + t.name + " =";
    // Alternatives go one to a line when there are several or one has a text.
    const bool lines =
        d.shape == Definition::Shape::Enum &&
        (d.variants.size() > 1 || (d.variants.size() == 1 && !d.variants[0].description.empty()));
    if (!lines) out += " ";
    switch (d.shape) {
        case Definition::Shape::Record:
            record(out, d.fields);
            break;
        case Definition::Shape::Tuple:
            if (d.attributes.transparent && d.unnamed.size() == 1) {
                out += type_expr(d.unnamed[0]);
            } else {
                out += tuple(d.unnamed);
            }
            break;
        case Definition::Shape::Enum: {
            if (d.variants.empty()) {
                out += "never";
                break;
            }
            for (const Variant& v : d.variants) {
                if (lines) {
                    out += "\n";
                    doc(out, v.description, "  ");
                    out += "  | ";
                }
                out += alternative(v, d.attributes.tag);
            }
            break;
        }
    }
    out += ";\n\n";
}

std::string command_name(std::string_view snake) {
    return describe::rename(snake, describe::RenameAll::CamelCase);
}

void command(std::string& out, const CommandDescription& c) {
    doc(out, c.description, "  ");
    out += "  " + command_name(c.name) + "(";
    std::string args = "{";
    for (std::size_t i = 0; i < c.arguments.size(); ++i) {
        const std::string key = c.arguments[i].wire_key();
        if (i) out += ", ";
        out += key + ": " + type_expr(c.arguments[i].type);
        args += (i ? ", " : " ") + key;
    }
    args += c.arguments.empty() ? "}" : " }";
    const std::string value = c.result.value ? type_expr(*c.result.value) : "null";
    out += "): ";
    if (c.result.fallible()) {
        const std::string error = type_expr(*c.result.error);
        out += "Promise<Result<" + value + ", " + error + ">> {\n";
        out += "    return attempt<" + value + ", " + error + ">(" + literal(c.name) + ", " + args + ");\n";
    } else {
        out += "Promise<" + value + "> {\n";
        out += "    return invoke(" + literal(c.name) + ", " + args + ") as Promise<" + value + ">;\n";
    }
    out += "  },\n";
}

// `onJobRendered(label, handler)`: resolves, once listening, with the
// function that stops it.
void listener(std::string& out, const EventDescription& e) {
    doc(out, e.description, "  ");
    const std::string payload = e.payload ? type_expr(*e.payload) : "null";
    out += "  on" + e.type_name + "(label: string | null, handler: (payload: " + payload +
           ") => void): Promise<Unlisten> {\n";
    out += "    return transport().listen(" + literal(e.name) + ", label, (payload) => handler(payload as " +
           payload + "));\n";
    out += "  },\n";
}

}  // namespace

morla_utils::Result<std::string, std::string> write_typescript(const Input& input) {
    // TypeScript has one name space for the types and one for the values;
    // the file's own names and the globals it uses are taken in each.
    std::map<std::string, std::string, std::less<>> types = {
        {"Result", "the bindings' own"}, {"Promise", "a global"}, {"Record", "a global"}};
    for (const auto& t : input.types.types()) {
        const std::string full = t.module + "::" + t.name;
        if (!is_identifier(t.name)) return morla_utils::err("a type's name is not an identifier: " + full);
        const auto [it, fresh] = types.emplace(t.name, full);
        if (!fresh)
            return morla_utils::err("two types are called " + t.name + ": " + it->second + " and " + full);
    }
    std::map<std::string, std::string, std::less<>> values = {{"commands", "the wrappers"},
                                                              {"events", "the listeners"},
                                                              {"invoke", "the import"},
                                                              {"transport", "the import"},
                                                              {"attempt", "the bindings' own"}};
    for (const auto& k : input.constants) {
        if (!is_identifier(k.name))
            return morla_utils::err("a constant's name is not an identifier: " + k.name);
        const auto [it, fresh] = values.emplace(k.name, "a constant");
        if (!fresh)
            return morla_utils::err("two values are called " + k.name + ": " + it->second +
                                    " and a constant");
    }
    // Arguments become parameters and shorthand members.
    for (const auto& c : input.commands) {
        for (const auto& a : c.arguments) {
            const std::string key = a.wire_key();
            if (!is_identifier(key) || is_reserved(key))
                return morla_utils::err("argument " + key + " of " + c.name + " can't be a parameter's name");
        }
    }

    std::string out(HEADER);
    const std::string import =
        input.events.empty()
            ? std::string("import { invoke } from \"./invoke\";")
            : std::string(LISTEN_DOC) + "import { invoke, transport, type Unlisten } from \"./invoke\";";
    out.replace(out.find("@IMPORT@"), 8, import);
    out += "\n// Types, in the order the catalogue first names them.\n\n";
    for (const auto& t : input.types.types()) named_type(out, t);

    out += "// Constants.\n\n";
    for (const auto& k : input.constants) {
        doc(out, k.description, "");
        out += "export const " + k.name + " = " + k.json + ";\n\n";
    }

    out += "// One wrapper per command, in the catalogue's order.\n";
    out += "export const commands = {\n";
    for (const auto& c : input.commands) command(out, c);
    out += "};\n";
    if (!input.events.empty()) {
        out += "\n// One listener per event, in the order they are registered.\n";
        out += "export const events = {\n";
        for (const auto& e : input.events) listener(out, e);
        out += "};\n";
    }
    return out;
}

}  // namespace dvx_bindings
