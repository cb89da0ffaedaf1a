# corvane_add_test(NAME <name> LABEL <unit|gui|e2e|fuzz> SOURCES ... LIBS ... [TIMEOUT s])
# Builds one GoogleTest executable and registers it as one CTest test with its label.
# Tests find the program folder through CORVANE_BIN_DIR and the sources through CORVANE_SOURCE_DIR.
function(corvane_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  # Tests include the forms' generated headers through the libraries; they have no forms.
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin AUTOUIC OFF)
  # One entry point for all: it resets the test seams after each test (tests/support/TestMain.cpp).
  target_link_libraries(${T_NAME} PRIVATE GTest::gtest corvane_test_main ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    CORVANE_BIN_DIR="${CORVANE_BIN_DIR}"
    CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    CORVANE_TESTS_BIN_DIR="${CMAKE_BINARY_DIR}/tests-bin")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(_env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  if(CORVANE_SANITIZE STREQUAL "address")
    # An undefined-behaviour report fails the test instead of scrolling past.
    list(APPEND _env "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
                     "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${_env}")
endfunction()
