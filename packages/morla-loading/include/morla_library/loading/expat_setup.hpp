#pragma once
// The safe settings of every reader built on expat, and feeding it a whole
// text; shared with the readers of other packages, which include expat.h
// themselves.
#include <string_view>

struct XML_ParserStruct;

namespace morla_library::loading::xml_reader {

// Separates the namespace, local name and prefix in the names the reader
// reports; no XML name can hold it.
inline constexpr char kSep = '\x01';

// No parameter entities, and entity expansion limited to 100 times the text
// once it passes 8 MiB.
void configure(XML_ParserStruct* parser);

// Feeds the whole text; false when the reader stopped or failed.
bool parse_all(XML_ParserStruct* parser, std::string_view text);

}  // namespace morla_library::loading::xml_reader
