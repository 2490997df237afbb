# Shared build and test helpers for every folder of the project.

# Warnings for a target of our own code.
function(nimbra_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wpedantic -Wno-unused-parameter>
    # clang (asan and tsan presets) has no -Wshadow=local
    $<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<CXX_COMPILER_ID:GNU>>:-Wshadow=local>
    $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<BOOL:${NIMBRA_WERROR}>>:-Werror>
    $<$<AND:$<COMPILE_LANGUAGE:C>,$<BOOL:${NIMBRA_WERROR}>>:-Werror>)
endfunction()

# A shared library that exports only what it marks (default visibility hidden).
function(nimbra_shared_library target)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  nimbra_warnings(${target})
endfunction()

# Tests that measure time (delays, time-outs, silence) run alone, so that the load of the tests
# around them cannot stretch what they measure.
set(NIMBRA_TIMING_TESTS
  impair_conditions netns_topology p2p_stream p2p_channel_impaired p2p_channel_loss p2p_channel_wire
  p2p_connect devconn_connect)

# nimbra_add_test(NAME n LABEL unit|net|gl|gui[;tsan...] COMMAND cmd args... [TIMEOUT s] [ENVIRONMENT k=v...])
#   The first label picks how the test runs; further labels only tag it (tsan: also run under
#   ThreadSanitizer by scripts/test).
#   unit: runs as it is.
#   net:  runs inside a fresh network namespace with only loopback up (scripts/in-netns);
#         a test that builds its own topology does so from inside that namespace. It finds the
#         network tools in NIMBRA_TOPOLOGY, NIMBRA_IMPAIR and NIMBRA_NETPROBE.
#   gl:   runs under a virtual X display with Mesa's software renderer.
#   gui:  runs with Qt's offscreen platform.
# Every test runs through scripts/in-test-env: its own PID namespace, an empty private HOME and XDG
# folders, and no display or session bus but those it starts itself.
function(nimbra_add_test)
  # LABEL is a list ("net;tsan"), so it is parsed as a multi-value keyword.
  cmake_parse_arguments(T "" "NAME;TIMEOUT;WORKING_DIRECTORY" "LABEL;COMMAND;ENVIRONMENT" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  set(cmd ${T_COMMAND})
  set(env ${T_ENVIRONMENT})
  list(GET T_LABEL 0 kind)
  if(kind STREQUAL "net")
    set(cmd ${PROJECT_SOURCE_DIR}/scripts/in-netns ${cmd})
    # The network tools (tools/README.md), for tests that build topologies or impair a path.
    list(APPEND env NIMBRA_TOPOLOGY=${PROJECT_SOURCE_DIR}/tools/netns/topology.sh
                    NIMBRA_IMPAIR=$<TARGET_FILE:impair> NIMBRA_NETPROBE=$<TARGET_FILE:netprobe>)
  elseif(kind STREQUAL "gl")
    set(cmd ${PROJECT_SOURCE_DIR}/scripts/in-xvfb ${cmd})
    list(APPEND env LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe)
  elseif(kind STREQUAL "gui")
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${PROJECT_SOURCE_DIR}/scripts/in-test-env ${cmd}
           WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT})
  if(env)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}")
  endif()
  if(T_NAME IN_LIST NIMBRA_TIMING_TESTS)
    set_tests_properties(${T_NAME} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# A GoogleTest executable registered as one ctest test.
# nimbra_gtest(NAME n LABEL l SOURCES ... LIBS ... [TIMEOUT s])
function(nimbra_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "LABEL;SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  nimbra_warnings(${T_NAME})
  nimbra_add_test(NAME ${T_NAME} LABEL ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                  ENVIRONMENT ${T_ENVIRONMENT} COMMAND $<TARGET_FILE:${T_NAME}>)
endfunction()
