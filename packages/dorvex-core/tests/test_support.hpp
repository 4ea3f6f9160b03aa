#pragma once
// What the core's tests share: a catalogue of a few English texts for the
// rules that take one, and long texts made of one piece.
#include <map>
#include <string>

#include "dorvex_core/texts.hpp"

namespace dorvex_core::test_support {

// Filling replaces each "{name}" with its value; a missing key answers the key.
inline Texts fake_texts(std::map<std::string, std::string, std::less<>> entries = {
                            {"naming.fallback", "document"},
                            {"naming.merge_default", "{first} and {n} more"},
                            {"naming.mirror_folder", "{name} (PDF)"},
                            {"naming.paste_default", "Pasted {date}"},
                            {"naming.paste_image_default", "Pasted image {date}"},
                            {"pdf.watermark.draft", "DRAFT"},
                            {"pdf.watermark.confidential", "CONFIDENTIAL"},
                            {"pdf.watermark.copy", "COPY"},
                            {"encoding.short.utf_8", "UTF-8"},
                            {"encoding.short.utf_16le", "UTF-16 LE"},
                            {"encoding.short.windows_1252", "Windows-1252"},
                        }) {
    return [entries = std::move(entries)](std::string_view key, std::span<const TextVar> vars) {
        auto it = entries.find(key);
        if (it == entries.end()) return std::string(key);
        std::string text = it->second;
        for (const auto& [name, value] : vars) {
            std::string mark = "{";
            mark += name;
            mark += '}';
            if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
        }
        return text;
    };
}

inline std::string repeat(std::string_view piece, std::size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

}  // namespace dorvex_core::test_support
