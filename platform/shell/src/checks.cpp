// Checks and texts shared by the implementations.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "platform_shell/invoke.hpp"
#include "platform_shell/scheme.hpp"
#include "platform_shell/shell.hpp"
#include "platform_shell/window.hpp"

namespace platform_shell {

namespace {

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A name for a message: printable ASCII as it stands, anything else escaped.
std::string shown(std::string_view text) {
    // Only the first 80 bytes are shown, so a long or binary name cannot flood a message; a
    // newline comes out as "\x0a".
    std::string out;
    for (unsigned char c : text.substr(0, 80)) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            // `c` is unsigned, so both digits' indexes stay within 0 to 15 for bytes above 0x7F
            // too.
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    if (text.size() > 80) out += "…";
    return out;
}

// `text`, for a message (built by appending: g++ 12 misreads "…" + string).
std::string quoted(std::string_view text) {
    std::string out = "`";
    out += shown(text);
    out += '`';
    return out;
}

ShellResult<void> invalid(std::string message) {
    return shell_error(ShellErrorKind::InvalidArgument, std::move(message));
}

ShellResult<void> check_size(const char* what, double value) {
    // NaN compares false with both bounds and would pass them, hence the finiteness check.
    if (!std::isfinite(value) || value < 1 || value > 100000)
        return invalid(std::string("the window's ") + what + " must be from 1 to 100000 logical pixels");
    return morla_utils::ok;
}

}  // namespace

morla_utils::Err<ShellError> no_window(std::string_view label) {
    return morla_utils::err(ShellError{ShellErrorKind::NoWindow, "no window labelled " + quoted(label)});
}

morla_utils::Err<ShellError> loop_ended() {
    return morla_utils::err(ShellError{ShellErrorKind::LoopEnded, "the event loop has ended"});
}

// Length is counted in bytes, and the length error gives only the number, so an oversized label is
// not repeated in it.
ShellResult<void> check_label(std::string_view label) {
    if (label.empty() || label.size() > 64)
        return invalid("a window label has 1 to 64 bytes, not " + std::to_string(label.size()));
    for (char c : label)
        if (!is_alnum(c) && c != '-' && c != '_' && c != ':' && c != '/')
            return invalid("the window label " + quoted(label) +
                           " may hold only ASCII letters, digits and \"-_:/\"");
    return morla_utils::ok;
}

ShellResult<void> check_description(const WindowDescription& d) {
    MORLA_TRY(check_label(d.label));
    MORLA_TRY(check_size("width", d.width));
    MORLA_TRY(check_size("height", d.height));
    // Each minimum passes the size check before it is compared, since a NaN would not count as
    // above the width. Equal is allowed: a minimum of 800 for a width of 800 passes, 801 does not.
    if (d.min_width) {
        MORLA_TRY(check_size("minimum width", *d.min_width));
        if (*d.min_width > d.width) return invalid("the window's minimum width is above its width");
    }
    if (d.min_height) {
        MORLA_TRY(check_size("minimum height", *d.min_height));
        if (*d.min_height > d.height) return invalid("the window's minimum height is above its height");
    }
    return morla_utils::ok;
}

// The name follows the rule for labels, with "." allowed as well and up to 128 bytes. An empty
// payload is refused, as is "1 2", because the parser must consume the whole text as one value.
ShellResult<void> check_event(std::string_view event, std::string_view payload) {
    if (event.empty() || event.size() > 128)
        return invalid("an event name has 1 to 128 bytes, not " + std::to_string(event.size()));
    for (char c : event)
        if (!is_alnum(c) && c != '-' && c != '_' && c != ':' && c != '/' && c != '.')
            return invalid("the event name " + quoted(event) +
                           " may hold only ASCII letters, digits and \"-_:/.\"");
    // The page receives the payload as script data: it must be one JSON value.
    if (!nlohmann::json::accept(payload))
        return invalid("the payload of " + quoted(event) + " is not one JSON value");
    return morla_utils::ok;
}

ShellResult<void> check_url(std::string_view url) {
    // Only the presence of a well-formed scheme counts here, not which one it is: "/a/b" is
    // refused, while "localhost:80" passes with the scheme "localhost".
    auto scheme = uri_scheme(url);
    if (!scheme) return invalid(quoted(url) + " is not an absolute URL");
    // Read as unsigned, bytes from 0x80 up pass; as negative chars they would fall under the 0x20
    // bound and be refused.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F)
            return invalid("the URL " + quoted(url) + " holds a space or a control character");
    return morla_utils::ok;
}

ShellResult<void> check_icon_png(std::span<const std::uint8_t> png) {
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() > kIconBytesLimit)
        return invalid("the icon has " + std::to_string(png.size()) + " bytes, over the " +
                       std::to_string(kIconBytesLimit) + " an icon may have");
    // The size is tested before the comparison, which reads eight bytes from the start.
    if (png.size() < sizeof signature || !std::equal(std::begin(signature), std::end(signature), png.begin()))
        return invalid("the icon is not a PNG image");
    // A PNG ends with its empty IEND chunk; one cut short would draw as far as it goes.
    static constexpr std::uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    // At least 20 bytes are needed, so the 8-byte signature and the 12-byte ending cannot overlap.
    // What lies between them is not decoded, so a damaged image with both ends intact still
    // passes.
    if (png.size() < sizeof signature + sizeof end ||
        !std::equal(std::begin(end), std::end(end), png.end() - static_cast<std::ptrdiff_t>(sizeof end)))
        return invalid("the icon's PNG is cut short");
    return morla_utils::ok;
}

// Fails whatever the bytes are, without looking at them, and with Failed rather than
// InvalidArgument.
ShellResult<void> Shell::set_default_icon(std::span<const std::uint8_t>) {
    return shell_error(ShellErrorKind::Failed, "this shell shows no window icons");
}

ShellResult<void> check_scheme_name(std::string_view name) {
    // The empty test has to come before `name[0]` is read. Digits, "+", "-" and "." are accepted
    // from the second character on.
    if (name.empty() || name.size() > 32 || !is_alpha(name[0]))
        return invalid(quoted(name) + " is not a URI scheme name");
    for (char c : name)
        if (!is_alnum(c) && c != '+' && c != '-' && c != '.')
            return invalid(quoted(name) + " is not a URI scheme name");
    return morla_utils::ok;
}

std::optional<std::string> uri_scheme(std::string_view uri) {
    auto colon = uri.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto name = uri.substr(0, colon);
    if (check_scheme_name(name).is_err()) return std::nullopt;
    std::string lower(name);
    // Lowering by hand touches ASCII letters only and does not depend on the locale, so callers
    // can compare the result with lower-case names.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

SchemeResponse dropped_response() { return SchemeResponse{500, {{"Cache-Control", "no-store"}}, {}}; }

// The text is itself a JSON string, its quotes included; without the escaped quotes it would no
// longer parse as JSON.
InvokeAnswer dropped_reply() { return InvokeAnswer{false, "\"the command ended without an answer\""}; }

}  // namespace platform_shell
