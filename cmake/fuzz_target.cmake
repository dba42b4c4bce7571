# The one way to declare a libFuzzer target (clang, -DORVANE_FUZZ=ON):
#
#   orvane_fuzz_target(<name> SOURCES <files...> LINK <libraries...> CORPUS <dirs...>
#                      [INSTRUMENT <libraries...>] [INCLUDE <dirs...>] [TIMEOUT <seconds>]
#                      [ENVIRONMENT <NAME=value...>])
#
# builds <name> with libFuzzer and the address and undefined-behaviour sanitizers, gives the
# INSTRUMENT libraries coverage feedback (each library once, whichever targets name it) and
# adds the test <name>_seeds (label "fuzz"): one pass over the CORPUS folders, no mutation,
# each input allowed TIMEOUT seconds (10 unless given). scripts/fuzz_for.py fuzzes every
# target through the command of its seed test.
set(ORVANE_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined)
set(ORVANE_FUZZ_INSTRUMENT_FLAGS
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)

function(orvane_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 FUZZ "" "TIMEOUT"
                        "SOURCES;LINK;INSTRUMENT;INCLUDE;ENVIRONMENT;CORPUS")
  if(NOT FUZZ_SOURCES OR NOT FUZZ_CORPUS)
    message(FATAL_ERROR "orvane_fuzz_target(${name}): SOURCES and CORPUS are needed")
  endif()
  if(NOT FUZZ_TIMEOUT)
    set(FUZZ_TIMEOUT 10)
  endif()
  get_property(instrumented GLOBAL PROPERTY ORVANE_FUZZ_INSTRUMENTED)
  foreach(lib ${FUZZ_INSTRUMENT})
    if(NOT lib IN_LIST instrumented)
      target_compile_options(${lib} PRIVATE ${ORVANE_FUZZ_INSTRUMENT_FLAGS})
      set_property(GLOBAL APPEND PROPERTY ORVANE_FUZZ_INSTRUMENTED ${lib})
    endif()
  endforeach()
  add_executable(${name} ${FUZZ_SOURCES})
  target_compile_options(${name} PRIVATE ${ORVANE_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE ${ORVANE_FUZZ_FLAGS})
  target_link_libraries(${name} PRIVATE ${FUZZ_LINK})
  if(FUZZ_INCLUDE)
    target_include_directories(${name} PRIVATE ${FUZZ_INCLUDE})
  endif()
  add_test(NAME ${name}_seeds COMMAND ${name} -runs=0 -timeout=${FUZZ_TIMEOUT} ${FUZZ_CORPUS})
  set_tests_properties(${name}_seeds PROPERTIES LABELS fuzz)
  if(FUZZ_ENVIRONMENT)
    set_tests_properties(${name}_seeds PROPERTIES ENVIRONMENT "${FUZZ_ENVIRONMENT}")
  endif()
endfunction()
