#pragma once
// The core conversion error: one of four kinds, each with a plain-English
// text. Its display form is the kind's prefix and the text, "I/O error: …"
// (the system's own text of its error), "invalid input: …",
// "unsupported: …" or "internal error: …".
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace dorvex_core {

class Error {
public:
    enum class Kind : std::uint8_t { Io, Invalid, Unsupported, Internal };

    Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    static Error io(std::string text) { return {Kind::Io, std::move(text)}; }
    static Error invalid(std::string text) { return {Kind::Invalid, std::move(text)}; }
    static Error unsupported(std::string text) { return {Kind::Unsupported, std::move(text)}; }
    static Error internal(std::string text) { return {Kind::Internal, std::move(text)}; }

    Kind kind() const noexcept { return kind_; }
    const std::string& text() const noexcept { return text_; }

    std::string display() const {
        std::string out(prefix(kind_));
        out.append(text_);
        return out;
    }

    static std::string_view prefix(Kind kind) noexcept {
        switch (kind) {
            case Kind::Io:
                return "I/O error: ";
            case Kind::Invalid:
                return "invalid input: ";
            case Kind::Unsupported:
                return "unsupported: ";
            case Kind::Internal:
                break;
        }
        return "internal error: ";
    }

    friend bool operator==(const Error&, const Error&) = default;

private:
    Kind kind_;
    std::string text_;
};

}  // namespace dorvex_core
