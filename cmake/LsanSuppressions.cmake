# The leak checker's suppressions (cmake/lsan.supp) in sanitizer and fuzz
# builds: dorvex_add_lsan_suppressions() compiles them into every executable
# declared so far, through the runtime's __lsan_default_suppressions hook,
# so that ctest, the fuzz runs and a program started by hand all use them
# without LSAN_OPTIONS. Editing the file reconfigures the build.
set(DORVEX_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan.supp)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DORVEX_LSAN_SUPPRESSIONS})
file(READ ${DORVEX_LSAN_SUPPRESSIONS} DORVEX_LSAN_SUPPRESSIONS_TEXT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/lsan_suppressions.cpp.in ${CMAKE_BINARY_DIR}/lsan_suppressions.cpp @ONLY)

include(${CMAKE_CURRENT_LIST_DIR}/Executables.cmake)

function(dorvex_add_lsan_suppressions)
  dorvex_executables_in(${CMAKE_SOURCE_DIR} executables)
  foreach(t ${executables})
    target_sources(${t} PRIVATE ${CMAKE_BINARY_DIR}/lsan_suppressions.cpp)
  endforeach()
endfunction()
