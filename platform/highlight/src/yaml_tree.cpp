// YAML through the reader's event interface into a tree of our own: the
// reader's node tree is slow and would copy a node at every alias.
#include "yaml_tree.hpp"

#include <exception>
#include <istream>
#include <streambuf>
#include <unordered_map>

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include "morla_utils/utf8.hpp"

namespace platform_highlight::detail {

namespace {

constexpr std::size_t kMaxNodes = 4'000'000;
constexpr std::size_t kMaxDepth = 256;

class ByteBuf final : public std::streambuf {
public:
    explicit ByteBuf(std::string_view data) {
        char* p = const_cast<char*>(data.data());
        setg(p, p, p + data.size());
    }
};

struct Refusal {
    std::string reason;
    YAML::Mark mark;
};

TextPosition position_of(const YAML::Mark& mark) {
    TextPosition p;
    p.offset = mark.pos > 0 ? static_cast<std::size_t>(mark.pos) : 0;
    p.line = mark.line > 0 ? static_cast<std::uint32_t>(mark.line) : 0;
    p.column = mark.column > 0 ? static_cast<std::uint32_t>(mark.column) : 0;
    return p;
}

}  // namespace

const YamlNode* YamlNode::get(std::string_view key) const noexcept {
    for (const auto& [k, v] : entries) {
        if (k->is_scalar() && k->text == key) return v;
    }
    return nullptr;
}

class YamlBuilder final : public YAML::EventHandler {
public:
    explicit YamlBuilder(YamlDocument& doc) : doc_(doc) {}

    void OnDocumentStart(const YAML::Mark& mark) override {
        if (++documents_ > 1) throw Refusal{"more than one document", mark};
    }
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        YamlNode& n = make(mark);
        remember(anchor, &n);
        attach(&n);
    }

    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        const auto it = anchors_.find(anchor);
        if (it == anchors_.end()) throw Refusal{"alias of a node that is not complete", mark};
        attach(it->second);
    }

    void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                  const std::string& text) override {
        if (!morla_utils::utf8::is_valid(text)) throw Refusal{"invalid UTF-8", mark};
        YamlNode& n = make(mark);
        n.kind = YamlNode::Kind::Scalar;
        n.plain = tag == "?";
        n.text = text;
        remember(anchor, &n);
        attach(&n);
    }

    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        open(YamlNode::Kind::Sequence, mark, anchor);
    }
    void OnSequenceEnd() override { close(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        open(YamlNode::Kind::Mapping, mark, anchor);
    }
    void OnMapEnd() override { close(); }

private:
    struct Open {
        YamlNode* node;
        YAML::anchor_t anchor;
        const YamlNode* pending_key = nullptr;
    };

    YamlNode& make(const YAML::Mark& mark) {
        if (doc_.nodes_.size() >= kMaxNodes) throw Refusal{"too many nodes", mark};
        YamlNode& n = doc_.nodes_.emplace_back();
        n.at = position_of(mark);
        return n;
    }

    void remember(YAML::anchor_t anchor, const YamlNode* n) {
        if (anchor != YAML::NullAnchor) anchors_[anchor] = n;
    }

    void attach(const YamlNode* n) {
        if (open_.empty()) {
            doc_.root_ = n;
            return;
        }
        Open& o = open_.back();
        if (o.node->kind == YamlNode::Kind::Sequence) {
            o.node->items.push_back(n);
        } else if (!o.pending_key) {
            o.pending_key = n;
        } else {
            o.node->entries.emplace_back(o.pending_key, n);
            o.pending_key = nullptr;
        }
    }

    void open(YamlNode::Kind kind, const YAML::Mark& mark, YAML::anchor_t anchor) {
        if (open_.size() >= kMaxDepth) throw Refusal{"nesting too deep", mark};
        YamlNode& n = make(mark);
        n.kind = kind;
        open_.push_back(Open{&n, anchor});
    }

    void close() {
        Open o = open_.back();
        open_.pop_back();
        // Anchored only once complete, so that an alias cannot make a cycle.
        remember(o.anchor, o.node);
        attach(o.node);
    }

    YamlDocument& doc_;
    std::vector<Open> open_;
    std::unordered_map<YAML::anchor_t, const YamlNode*> anchors_;
    int documents_ = 0;
};

morla_utils::Result<YamlDocument, SyntaxError> YamlDocument::parse(std::string_view text) {
    YamlDocument doc;
    ByteBuf buf(text);
    std::istream in(&buf);
    try {
        YAML::Parser parser(in);
        YamlBuilder builder(doc);
        parser.HandleNextDocument(builder);
        if (parser.HandleNextDocument(builder)) {
            return morla_utils::err(SyntaxError{"more than one document", std::nullopt});
        }
    } catch (const Refusal& r) {
        return morla_utils::err(SyntaxError{r.reason, position_of(r.mark)});
    } catch (const YAML::Exception& e) {
        return morla_utils::err(SyntaxError{e.msg, position_of(e.mark)});
    } catch (const std::exception& e) {
        return morla_utils::err(SyntaxError{e.what(), std::nullopt});
    }
    if (!doc.root_) return morla_utils::err(SyntaxError{"the file is empty", std::nullopt});
    return doc;
}

}  // namespace platform_highlight::detail
