/*
 * Builds a stand-alone lookup function over a small map, so that code taking a Texts can be tested
 * with wording fixed here. The function holds its own map and fills in the caller's values on each
 * call.
 */
#pragma once
// A catalogue of a few English texts for the rules that take one; filling
// replaces each "{name}" with its value. A missing key answers the key.
#include <map>
#include <string>

#include "dorvex_core/texts.hpp"

namespace dorvex_core::test_support {

// A map passed by the caller replaces the default texts altogether; nothing is merged. std::less<>
// lets find take the string_view key without first making a string of it.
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
    // The map is moved into the closure, so the function returned doesn't depend on the caller's
    // map.
    return [entries = std::move(entries)](std::string_view key, std::span<const TextVar> vars) {
        auto it = entries.find(key);
        if (it == entries.end()) return std::string(key);
        std::string text = it->second;
        for (const auto& [name, value] : vars) {
            std::string mark = "{";
            mark += name;
            mark += '}';
            // Values go in one after another: with first = a and n = 2, "{first} and {n} more"
            // becomes "a and {n} more" and then "a and 2 more". One mark is filled for each
            // variable, so a template here names each mark once. A variable the text doesn't
            // mention is passed over.
            if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
        }
        return text;
    };
}

}  // namespace dorvex_core::test_support
