# Test programs that open windows run on a virtual display of their own, so
# tests running side by side never see each other's windows, pointer or
# keyboard focus (CTest runs each test case as its own process).
set(K76_OWN_DISPLAY ${PROJECT_SOURCE_DIR}/tests/support/own-display.sh)

function(k76_on_own_display target)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${K76_OWN_DISPLAY})
endfunction()

# What fails a test whatever its exit status: a JUCE assertion (printed in
# Debug builds), JUCE's leak detector (at exit, and when a hosted plug-in is
# unloaded) and any sanitizer report.
# The patterns are kept in one file, one extended regular expression a line,
# which the sanitizer scripts and the tests' own output checks read too.
set(K76_FAILURE_PATTERNS_FILE ${PROJECT_SOURCE_DIR}/tests/support/failure-patterns.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${K76_FAILURE_PATTERNS_FILE})
file(STRINGS ${K76_FAILURE_PATTERNS_FILE} k76_failure_patterns)
list(JOIN k76_failure_patterns "|" K76_FAILURE_OUTPUT)

# Registers every test case of a GoogleTest program with CTest. Suites whose
# name ends in "OnDesktop" need a window manager: they run only where
# k76_desktop_tests puts them.
function(k76_discover_tests target label)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "-*OnDesktop.*"
                       PROPERTIES LABELS ${label} FAIL_REGULAR_EXPRESSION "${K76_FAILURE_OUTPUT}")
endfunction()

# Runs the test cases the filter picks once more on a display with a window
# manager (openbox), as users run the product, under the name prefix "wm.".
function(k76_desktop_tests target label filter)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "wm." TEST_FILTER "${filter}"
                       TEST_LIST ${target}_DESKTOP_TESTS
                       PROPERTIES ENVIRONMENT "K76_WINDOW_MANAGER=openbox" FAIL_REGULAR_EXPRESSION "${K76_FAILURE_OUTPUT}")
  # gtest_discover_tests flattens a property's list into separate arguments
  # (which breaks the whole set_tests_properties call), so the two labels are
  # set afterwards, from the list of the tests it registered.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_desktop_labels.cmake)
  file(WRITE ${labels_file}
       "foreach(desktop_test IN LISTS ${target}_DESKTOP_TESTS)\n"
       "  set_tests_properties(\"\${desktop_test}\" PROPERTIES LABELS \"${label};desktop\")\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
