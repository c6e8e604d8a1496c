# quorl_test(<target> LABEL <unit|net|render|e2e> LIBS <libs...> SOURCES <files...> [NETNS])
# One GoogleTest executable per call; every test in it carries the label.
# Render tests open their window through SDL's offscreen driver (EGL on Mesa
# llvmpipe, no X server needed); they set it themselves before SDL starts.
# NETNS runs each test inside a private network namespace (tools/netns-run),
# so anything that hosts or broadcasts never leaves the machine.
include(GoogleTest)
find_package(GTest REQUIRED)

function(quorl_test target)
  cmake_parse_arguments(T "NETNS" "LABEL" "LIBS;SOURCES" ${ARGN})
  add_executable(${target} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/sanitizer_defaults.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/temp_data_home.cpp)
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  set(props LABELS ${T_LABEL})
  if(T_NETNS)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tools/netns-run)
    list(APPEND props SKIP_RETURN_CODE 77)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
