#pragma once
// What the readers of this package built on expat share beside the settings
// of expat_setup.hpp: names with namespaces, and failures in our words.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The packaged library is built with document type support; this makes
// the setters of its amplification limits visible.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include "morla_library/loading/data_source.hpp"
#include "morla_library/loading/expat_setup.hpp"

namespace morla_library::loading::xml_reader {

// A name as the reader reports it with namespace triplets.
struct Name {
    std::optional<std::string_view> ns;
    std::string_view local;
    std::string_view prefix;
};
// "uri\1local\1prefix", "uri\1local" or "local".
Name split_name(std::string_view n);
// As written: "prefix:local", or "local".
std::string qualified(const Name& n);

// A failure of ours at the reader's current position.
XmlParseError error_here(XML_Parser parser, XmlParseError::Kind kind);

// The reader's own failure: `open_qname` is the innermost open element as
// written (for a tag mismatch), `seen_root` whether a root element began.
XmlParseError reader_failure(XML_Parser parser, std::string_view text, std::string_view open_qname,
                             bool seen_root);

}  // namespace morla_library::loading::xml_reader
