# Writes the licence notices of what the program is built from, as one
# Markdown document, and a C++ source that holds it (cmake -P):
#   OUT_TEXT, OUT_CPP     the document and the source
#   LIBRARIES             Debian packages of the libraries linked in (lists joined by "|")
#   FONT_FILES            fonts embedded (a Debian package's files or an npm package's)
#   DATA_PATHS            other data embedded (hyphenation patterns, citation styles)
#   PAGE_PACKAGES         the page build's list of bundled npm packages ("name version licence"
#                         a line); none when the page was not built
#   NODE_MODULES          where those packages are
# Each notice is the package's own copyright file, as it stands; the common
# licences those files point to follow at the end, once each.
cmake_minimum_required(VERSION 3.20)

set(common_licences "")
foreach(list LIBRARIES FONT_FILES DATA_PATHS)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
# A notice met before (packages built from one source share theirs) is named,
# not repeated.
set(seen_notices "")

function(read_notice out path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "licence notices: ${path} is missing (run scripts/bootstrap)")
  endif()
  file(READ "${path}" text)
  string(REGEX REPLACE "[ \t\r\n]+$" "" text "${text}")
  string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+_-]+" refs "${text}")
  set(found ${common_licences})
  foreach(ref ${refs})
    string(REGEX REPLACE "[.]+$" "" ref "${ref}")
    if(EXISTS "${ref}")
      list(APPEND found "${ref}")
    endif()
  endforeach()
  set(common_licences ${found} PARENT_SCOPE)
  set(${out} "${text}\n" PARENT_SCOPE)
endfunction()

# "### Name (package)" and the Debian package's copyright file.
function(debian_entry out package)
  read_notice(text /usr/share/doc/${package}/copyright)
  set(title "${package}")
  if(text MATCHES "(^|\n)Upstream-Name: *([^\n]+)")
    string(STRIP "${CMAKE_MATCH_2}" upstream)
    set(title "${upstream} (Debian package ${package})")
  endif()
  string(SHA256 digest "${text}")
  list(FIND seen_notices "${digest}" at)
  if(at GREATER -1)
    math(EXPR name_at "${at} + 1")
    list(GET seen_notices ${name_at} first)
    set(text "The notice is the same as that of ${first}, above.\n")
  else()
    set(seen ${seen_notices} "${digest}" "${package}")
    set(seen_notices ${seen} PARENT_SCOPE)
  endif()
  set(common_licences ${common_licences} PARENT_SCOPE)
  set(${out} "### ${title}\n\n${text}\n" PARENT_SCOPE)
endfunction()

# The entries of Debian packages, appended to `doc`.
macro(append_debian_entries)
  foreach(package ${ARGN})
    debian_entry(entry ${package})
    string(APPEND doc "${entry}")
  endforeach()
endmacro()

function(npm_entry out name heading)
  set(dir "${NODE_MODULES}/${name}")
  set(notice "")
  foreach(candidate LICENSE LICENSE.md LICENSE.txt LICENCE LICENCE.md license license.md COPYING)
    if(EXISTS "${dir}/${candidate}" AND NOT IS_DIRECTORY "${dir}/${candidate}")
      set(notice "${dir}/${candidate}")
      break()
    endif()
  endforeach()
  if(notice STREQUAL "")
    message(FATAL_ERROR "licence notices: the npm package ${name} has no licence file in ${dir}")
  endif()
  read_notice(text "${notice}")
  set(common_licences ${common_licences} PARENT_SCOPE)
  set(${out} "### ${heading}\n\n${text}\n" PARENT_SCOPE)
endfunction()

# The Debian packages that own the paths, each once, sorted.
function(owners out)
  set(packages "")
  if(ARGN)
    execute_process(COMMAND dpkg -S ${ARGN} OUTPUT_VARIABLE lines RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
      message(FATAL_ERROR "licence notices: dpkg -S could not name the packages of ${ARGN}: ${why}")
    endif()
    string(REPLACE "\n" ";" lines "${lines}")
    foreach(line ${lines})
      if(line MATCHES "^([^:]+): ")
        string(REPLACE ", " ";" names "${CMAKE_MATCH_1}")
        string(REPLACE ":amd64" "" names "${names}")
        list(APPEND packages ${names})
      endif()
    endforeach()
  endif()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  set(${out} ${packages} PARENT_SCOPE)
endfunction()

set(doc "# Licences\n\n")
string(APPEND doc "Dorvex is built from the components below: the libraries its back end links, the packages "
  "its page's script bundles, the fonts and the data it embeds. Each entry is the component's own copyright "
  "and licence notice as it is distributed; the full texts of the common licences these notices refer to "
  "follow in the last section.\n\n")

string(APPEND doc "## 1. Libraries of the back end\n\n")
set(libraries ${LIBRARIES})
list(REMOVE_DUPLICATES libraries)
list(SORT libraries)
append_debian_entries(${libraries})

string(APPEND doc "## 2. Packages of the page's script\n\n")
if(PAGE_PACKAGES AND EXISTS "${PAGE_PACKAGES}")
  file(STRINGS "${PAGE_PACKAGES}" page_lines)
  foreach(line ${page_lines})
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 name)
    list(GET fields 1 version)
    npm_entry(entry ${name} "${name} ${version}")
    string(APPEND doc "${entry}")
  endforeach()
else()
  string(APPEND doc "This build has no page.\n\n")
endif()

string(APPEND doc "## 3. Fonts\n\n")
set(font_debian "")
set(font_npm "")
foreach(path ${FONT_FILES})
  if(path MATCHES "node_modules/((@[^/]+/)?[^/]+)/")
    list(APPEND font_npm "${CMAKE_MATCH_1}")
  else()
    list(APPEND font_debian "${path}")
  endif()
endforeach()
list(REMOVE_DUPLICATES font_npm)
list(SORT font_npm)
foreach(name ${font_npm})
  npm_entry(entry ${name} "${name}")
  string(APPEND doc "${entry}")
endforeach()
owners(font_packages ${font_debian})
append_debian_entries(${font_packages})

string(APPEND doc "## 4. Other notices\n\n")
owners(data_packages ${DATA_PATHS})
append_debian_entries(${data_packages})

string(APPEND doc "## 5. Licence texts\n\n")
list(REMOVE_DUPLICATES common_licences)
list(SORT common_licences)
foreach(path ${common_licences})
  get_filename_component(name "${path}" NAME)
  read_notice(text "${path}")
  string(APPEND doc "### ${name}\n\n${text}\n")
endforeach()
string(REGEX REPLACE "\n+$" "\n" doc "${doc}")

file(WRITE "${OUT_TEXT}.tmp" "${doc}")
file(READ "${OUT_TEXT}.tmp" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
file(WRITE "${OUT_CPP}.tmp"
  "// Generated by tools/licences/notices.cmake: the licence notices.\n"
  "#include \"dorvex_desktop_lib/commands/about.hpp\"\n\n"
  "namespace dorvex_desktop_lib::commands::about {\n\n"
  "std::string_view licences() noexcept {\n"
  "    static constexpr char text[] = \"${escaped}\";\n"
  "    return {text, sizeof text - 1};\n"
  "}\n\n"
  "}  // namespace dorvex_desktop_lib::commands::about\n")
# Unchanged output keeps its time, so nothing rebuilds for it.
file(COPY_FILE "${OUT_TEXT}.tmp" "${OUT_TEXT}" ONLY_IF_DIFFERENT)
file(COPY_FILE "${OUT_CPP}.tmp" "${OUT_CPP}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT_TEXT}.tmp" "${OUT_CPP}.tmp")
