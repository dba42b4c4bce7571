# The API reference check must fail on each kind of drift, not only pass on the real notes.
# Run as: cmake -DTOOL=<api_reference> -DNOTES=<api_notes.md> -DDOC=<api.md> -DWORK=<dir> -P this
file(READ ${NOTES} notes)
file(MAKE_DIRECTORY ${WORK})

# expect_failure(<name> <notes text> <expected message regex> [--check doc])
function(expect_failure name text expected)
  file(WRITE ${WORK}/${name}.md "${text}")
  execute_process(COMMAND ${TOOL} ${ARGN} ${WORK}/${name}.md ${WORK}/${name}.out.md
                  RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
  if(result EQUAL 0)
    message(FATAL_ERROR "${name}: api_reference passed, expected a failure")
  endif()
  if(NOT errors MATCHES "${expected}")
    message(FATAL_ERROR "${name}: expected a message matching '${expected}', got:\n${errors}")
  endif()
endfunction()

# A registered function whose entry is gone.
string(REGEX REPLACE "### function GetTicks\\(\\)[^\n]*\n" "" text "${notes}")
expect_failure(undescribed "${text}" "GetTicks \\(function\\) is registered but not described")

# An entry for something the engine does not register.
expect_failure(unregistered "${notes}\n### function NoSuchFunction(x)\nNothing.\n"
               "NoSuchFunction is described but not registered")

# A member described as a global function, and a constant listed twice.
string(REPLACE "### method Rect.isValid()" "### function Rect.isValid()" text "${notes}")
expect_failure(wrong_kind "${text}" "expected Name\\(args\\) for a function")
expect_failure(twice "${notes}\n### constants INT_MAX\nAgain.\n" "INT_MAX is described twice")

# A prefix that covers nothing.
expect_failure(empty_prefix "${notes}\n### constants NOTHING_LIKE_THIS_*\nNone.\n"
               "NOTHING_LIKE_THIS_\\* matches no registered constant")

# Notes that match, but a committed reference that does not.
file(READ ${DOC} doc)
file(WRITE ${WORK}/stale.md "${doc}\nEdited by hand.\n")
file(WRITE ${WORK}/good.md "${notes}")
execute_process(COMMAND ${TOOL} --check ${WORK}/good.md ${WORK}/stale.md
                RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
if(result EQUAL 0 OR NOT errors MATCHES "is out of date")
  message(FATAL_ERROR "stale reference: expected 'is out of date', got ${result}:\n${errors}")
endif()
