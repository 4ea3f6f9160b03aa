# Every executable target declared under a directory, for the sources that
# go into each program of a build.
include_guard(GLOBAL)

function(dorvex_executables_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(found)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    dorvex_executables_in(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The loader looks each symbol a program and its libraries bind up in every
# loaded library in turn, in the order the program names them; most bind to
# the C and C++ runtimes, which the linker names last. Named first (after
# mimalloc, whose malloc and free must win over the C library's), a
# conversion's 6,300 bindings at start cost about a quarter fewer
# instructions. The C library then also comes before Oniguruma, whose POSIX
# regcomp and regexec would otherwise answer for it.
function(dorvex_runtime_libraries_first target)
  target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" -lmimalloc -lstdc++ -l:libm.so.6
                      -l:libc.so.6 -lgcc_s "LINKER:--pop-state")
endfunction()
