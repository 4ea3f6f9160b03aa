// Turns the command table (data/commands.tsv) into C++ rows for the loader.
// Runs on the build machine; any malformed line fails the build.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_tool.hpp"

namespace {

const char* const kContexts[] = {"none",      "is-math",  "is-matrix",  "is-cases",
                                 "is-figure", "is-table", "is-itemize", "is-enumerate"};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": " << what << "\n";
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_table COMMANDS.tsv OUT.inc\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) fail(argv[1], "cannot read");
    std::ostringstream rows;
    std::set<std::string> seen;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = std::string(argv[1]) + ":" + std::to_string(number);
        if (line.empty() || line.rfind("# ", 0) == 0) continue;
        std::vector<std::string> cols;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
            cols.push_back(line.substr(start, tab - start));
        }
        cols.push_back(line.substr(start));
        if (cols.size() != 4) fail(where, "expected 4 columns, found " + std::to_string(cols.size()));
        const std::string& name = cols[0];
        const std::string& args = cols[1];
        const std::string& ctx = cols[2];
        const std::string& alias = cols[3];
        if (!seen.insert(name).second) fail(where, "'" + name + "' given twice");

        std::string kind, glob;
        long len = 0;
        if (args == "none") {
            kind = "None";
        } else if (args.rfind("fixed-len:", 0) == 0) {
            kind = "FixedLen";
            char* end = nullptr;
            len = std::strtol(args.c_str() + 10, &end, 10);
            if (*end != '\0' || len < 0 || len > 255) fail(where, "bad length in '" + args + "'");
        } else if (args == "greedy") {
            kind = "Greedy";
        } else if (args == "infix") {
            kind = "Infix";
        } else if (args == "left1") {
            kind = "Left1";
        } else if (args.rfind("glob:", 0) == 0) {
            kind = "Glob";
            glob = args.substr(5);
        } else {
            fail(where, "unknown arguments '" + args + "'");
        }

        int env = -1;
        if (ctx != "-") {
            for (int i = 0; i < 8; ++i) {
                if (ctx == kContexts[i]) env = i;
            }
            if (env < 0) fail(where, "unknown context '" + ctx + "'");
            if (kind == "Greedy" || kind == "Infix" || kind == "Left1") {
                fail(where, "an environment cannot take '" + args + "'");
            }
        }

        bool has_alias = false;
        std::string alias_text;
        if (!alias.empty() && alias[0] == '=') {
            has_alias = true;
            alias_text = alias.substr(1);
        } else if (alias != "-") {
            fail(where, "alias must be '-' or start with '='");
        }
        rows << "    {" << build_tool::c_literal(name) << ", ArgsKind::" << kind << ", " << len << ", "
             << build_tool::c_literal(glob) << ", " << env << ", " << (has_alias ? "true" : "false") << ", "
             << build_tool::c_literal(alias_text) << "},\n";
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << "// Generated from data/commands.tsv by gen/make_table.cpp; do not edit.\n" << rows.str();
    return out ? 0 : 1;
}
