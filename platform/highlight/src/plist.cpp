// Property lists through the streaming XML reader, built on an explicit
// stack. The reader fetches nothing: external entities are refused, and its
// limits on entity amplification stay on.
#include "plist.hpp"

#include <algorithm>
#include <memory>

// The packaged library is built with document type support; this makes the
// setters of its amplification limits visible.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

namespace platform_highlight::plist {

namespace {

using morla_utils::err;

// The ratio compares all bytes handled, entity expansions included, with the bytes of the document
// itself; expat enforces it only once the total passes the threshold below, 8 MiB, so small files
// that lean on entities are not refused.
constexpr float kMaxAmplification = 100.0f;
constexpr unsigned long long kAmplificationThreshold = 8ull << 20;

// Holds for empty text too. These four characters are the whole of XML's white space.
bool is_blank(std::string_view s) noexcept {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

std::optional<Value::Kind> scalar_kind(std::string_view name) noexcept {
    if (name == "string") return Value::Kind::String;
    if (name == "integer") return Value::Kind::Integer;
    if (name == "real") return Value::Kind::Real;
    if (name == "date") return Value::Kind::Date;
    if (name == "data") return Value::Kind::Data;
    return std::nullopt;
}

// Turns the reader's callbacks into a tree. start() checks that an element may stand where it does
// and pushes it, text() fills the top of the stack, and end() pops the finished element and hands
// it to its parent, so a value joins the tree only once it is complete. The first failure is kept
// in failure_ and blocks every later callback.
class Builder {
public:
    // The parser keeps `this` as its user data, so the builder must stay at one address while
    // run() works. It does not own the parser.
    explicit Builder(XML_Parser parser) : parser_(parser) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Builder::on_start, &Builder::on_end);
        XML_SetCharacterDataHandler(parser, &Builder::on_text);
        XML_SetExternalEntityRefHandler(parser, &Builder::on_external_entity);
        // The external DTD that a DOCTYPE names is passed over without a call to
        // on_external_entity, so such a header alone does not fail the file.
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, kMaxAmplification);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kAmplificationThreshold);
    }

    morla_utils::Result<Value, Error> run(std::string_view xml) {
        // This must come before the cast to int below: 64 MiB is 67,108,864, which an int holds.
        if (xml.size() > kMaxBytes) return err(Error{"the file is too large", std::nullopt});
        const bool ok = XML_Parse(parser_, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
        // A failure recorded by a callback wins, since expat would then report only that parsing
        // was aborted or that an entity handler failed.
        if (!failure_ && !ok) failure_ = here(XML_ErrorString(XML_GetErrorCode(parser_)));
        if (failure_) return err(std::move(*failure_));
        // Reached by well-formed input such as an empty `plist` element.
        if (!root_) return err(Error{"no value in the property list", std::nullopt});
        return std::move(*root_);
    }

private:
    // An open element: a container being filled, a scalar or key collecting
    // its text, or the `plist` root.
    struct Open {
        enum class Role { Plist, Container, Scalar, Key } role;
        // For a key, only the text inside is used, to collect its name.
        Value value;
        std::optional<std::string> key;  // a dictionary's key awaiting its value
    };

    static Builder& self(void* data) { return *static_cast<Builder*>(data); }

    // Expat gives a negative index when it has no position; the error then carries no offset.
    Error here(std::string message) const {
        const XML_Index at = XML_GetCurrentByteIndex(parser_);
        return Error{std::move(message), at < 0 ? std::nullopt : std::optional<std::size_t>(std::size_t(at))};
    }

    void stop(std::string message) {
        if (!failure_) failure_ = here(std::move(message));
        // XML_FALSE makes the stop final. Expat may still deliver a callback or so afterwards,
        // which is why the handlers test failure_ first.
        XML_StopParser(parser_, XML_FALSE);
    }

    // The root takes a single value, an array any number, and a dictionary one for each pending
    // key. Scalars and keys take no child elements.
    bool in_value_position() const {
        if (stack_.empty()) return false;
        const Open& top = stack_.back();
        if (top.role == Open::Role::Plist) return !root_;
        if (top.role != Open::Role::Container) return false;
        return top.value.kind == Value::Kind::Array || top.key.has_value();
    }

    void start(std::string_view name) {
        if (stack_.empty()) {
            if (name != "plist") return stop("expected a `plist` root element");
            if (seen_plist_) return stop("more than one `plist` root element");
            seen_plist_ = true;
            stack_.push_back(Open{Open::Role::Plist, {}, {}});
            return;
        }
        // The stack includes `plist` itself: with 128 entries one more may be pushed, giving 128
        // levels below the root, and the next is refused.
        if (stack_.size() > kMaxDepth) return stop("the property list nests too deeply");
        // Keys count as well, so a dictionary of 10 scalars uses 21.
        if (++values_ > kMaxValues) return stop("the property list holds too many values");
        // Valid only until the next push_back, which may move the stack's storage.
        Open& top = stack_.back();
        if (name == "key") {
            // A key still waiting for its value also refuses a second one.
            if (top.role != Open::Role::Container || top.value.kind != Value::Kind::Dict || top.key) {
                return stop("unexpected `key`");
            }
            stack_.push_back(Open{Open::Role::Key, {}, {}});
            return;
        }
        if (!in_value_position()) {
            return stop(top.role == Open::Role::Container && top.value.kind == Value::Kind::Dict
                            ? "expected a `key` before the value"
                            : "unexpected `" + std::string(name) + "`");
        }
        Value v;
        Open::Role role = Open::Role::Scalar;
        if (name == "dict" || name == "array") {
            v.kind = name == "dict" ? Value::Kind::Dict : Value::Kind::Array;
            role = Open::Role::Container;
        } else if (name == "true" || name == "false") {
            v.kind = Value::Kind::Bool;
            // The element's name is the value; text() accepts nothing but white space inside it.
            v.text = std::string(name);
        } else if (std::optional<Value::Kind> k = scalar_kind(name)) {
            // Numbers, dates and data are not parsed here; their contents are kept as text.
            v.kind = *k;
        } else {
            return stop("unknown element `" + std::string(name) + "`");
        }
        stack_.push_back(Open{role, std::move(v), {}});
    }

    // Needs no name, because expat itself rejects mismatched tags.
    void end() {
        Open done = std::move(stack_.back());
        stack_.pop_back();
        // The stack is empty now, so this must return before back() is used below.
        if (done.role == Open::Role::Plist) return;
        if (done.role == Open::Role::Container && done.key) return stop("a `key` without a value");
        Open& parent = stack_.back();
        if (done.role == Open::Role::Key) {
            // An empty key element still sets an empty string, which counts as a key.
            parent.key = std::move(done.value.text);
            return;
        }
        if (parent.role == Open::Role::Plist) {
            root_ = std::move(done.value);
        } else if (parent.value.kind == Value::Kind::Array) {
            parent.value.items.push_back(std::move(done.value));
        } else {
            // The key is present because start() admitted the value only with one pending, and
            // nothing clears it in between.
            parent.value.entries.push_back(Value::Entry{std::move(*parent.key), std::move(done.value)});
            // Moving from the string leaves the optional set; without the reset the next `key`
            // would be refused.
            parent.key.reset();
        }
    }

    void text(std::string_view s) {
        if (!stack_.empty()) {
            Open& top = stack_.back();
            const bool collects = top.role == Open::Role::Key ||
                                  (top.role == Open::Role::Scalar && top.value.kind != Value::Kind::Bool);
            if (collects) {
                // Expat may split one run of text over several calls, for instance around an
                // entity or a line break, so pieces are appended.
                top.value.text += s;
                return;
            }
        }
        if (!is_blank(s)) stop("unexpected text");
    }

    static void on_start(void* data, const XML_Char* name, const XML_Char**) {
        Builder& b = self(data);
        if (!b.failure_) b.start(name);
    }
    static void on_end(void* data, const XML_Char*) {
        Builder& b = self(data);
        // A refused element was never pushed, so handling its end tag would pop its parent
        // instead.
        if (!b.failure_ && !b.stack_.empty()) b.end();
    }
    static void on_text(void* data, const XML_Char* s, int len) {
        Builder& b = self(data);
        if (!b.failure_) b.text(std::string_view(s, static_cast<std::size_t>(len)));
    }
    static int on_external_entity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                  const XML_Char*) {
        Builder& b = self(XML_GetUserData(parser));
        if (!b.failure_) b.failure_ = b.here("external entities are not allowed");
        // This return value makes expat fail the parse, so stop() is not needed.
        return XML_STATUS_ERROR;
    }

    XML_Parser parser_;
    std::vector<Open> stack_;
    std::optional<Value> root_;
    std::size_t values_ = 0;
    bool seen_plist_ = false;
    std::optional<Error> failure_;
};

}  // namespace

const Value* Value::get(std::string_view key) const noexcept {
    // Searching backwards makes the last duplicate win. Other kinds have no entries and give null.
    // The pointer lasts only while `entries` is unchanged.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->first == key) return &it->second;
    }
    return nullptr;
}

morla_utils::Result<Value, Error> parse(std::string_view xml) {
    // With no encoding given, expat goes by the document's own declaration or byte order mark.
    // Declared before the builder, the parser outlives it.
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                         &XML_ParserFree);
    if (!parser) return err(Error{"the XML reader could not be created", std::nullopt});
    Builder builder(parser.get());
    return builder.run(xml);
}

}  // namespace platform_highlight::plist
