# Test programs that open windows run on a virtual display of their own, so
# tests running side by side never see each other's windows, pointer or
# keyboard focus (CTest runs each test case as its own process).
set(K76_OWN_DISPLAY ${PROJECT_SOURCE_DIR}/tests/support/own-display.sh)

function(k76_on_own_display target)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${K76_OWN_DISPLAY})
endfunction()

# Registers every test case of a GoogleTest program with CTest. Suites whose
# name ends in "OnDesktop" need a window manager: they run only where
# k76_desktop_tests puts them.
function(k76_discover_tests target label)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_FILTER "-*OnDesktop.*" PROPERTIES LABELS ${label})
endfunction()

# Runs the test cases the filter picks once more on a display with a window
# manager (openbox), as users run the product, under the name prefix "wm.".
# One label, "<label>-desktop" (ctest -L matches either word): the discovery
# script flattens a list of labels into separate words, which would swallow
# the ENVIRONMENT property after it.
function(k76_desktop_tests target label filter)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_PREFIX "wm." TEST_FILTER "${filter}"
                       PROPERTIES LABELS "${label}-desktop" ENVIRONMENT "K76_WINDOW_MANAGER=openbox")
endfunction()
