#pragma once
// The page's embedded files as the app scheme serves them: each file at its
// path with the type its extension gives; every other path, and "/", the
// document, with its security policy and a fresh style nonce.
#include <optional>
#include <string>
#include <string_view>

#include "platform_shell/scheme.hpp"

namespace platform_shell_page {

// The page's origin; the app scheme serves nothing else.
inline constexpr std::string_view kAppScheme = "dorvex-app";
inline constexpr std::string_view kAppOrigin = "dorvex-app://localhost";

// The document's placeholder for the nonce of its early style.
inline constexpr std::string_view kStyleNoncePlaceholder = "__DORVEX_STYLE_NONCE__";

// The configured directives, without `script-src` and without a nonce.
inline constexpr std::string_view kPagePolicy =
    "default-src 'self'; connect-src ipc: http://ipc.localhost; "
    "img-src 'self' data: dorvex: http://dorvex.localhost; style-src 'self' 'unsafe-inline'";

// The plain bytes of the file at an absolute path ("/assets/main.js"), or
// none; decompressed from the embedded Brotli on every read.
std::optional<std::string> find_page_file(std::string_view path);

// The Content-Type a page file is served with, by its path's extension.
std::string_view content_type(std::string_view path);

// `'sha256-…'` of the page's module script, made at build time.
std::string_view page_script_hash();

// The policy sent with one load of the document: the configured directives,
// the nonce source in `style-src` and `script-src` with the origin and the
// script's hash.
std::string page_policy(std::string_view nonce);

// A fresh nonce: 16 random bytes in Base64.
std::string fresh_nonce();

// The answer to a request of the app scheme for `uri` (the path is read
// from it; the query and fragment are ignored).
platform_shell::SchemeResponse serve_page(std::string_view uri);

// Whether `uri` is of the page's own origin.
bool is_app_uri(std::string_view uri);

}  // namespace platform_shell_page
