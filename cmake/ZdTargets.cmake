# Shared compile settings and the helpers that turn a folder into a target.

add_library(zd_options INTERFACE)
target_compile_options(zd_options INTERFACE -Wall -Wextra)
if(ZD_WERROR)
  target_compile_options(zd_options INTERFACE -Werror)
endif()
# gcc 12's optimiser reports impossible overlaps and sizes inside libstdc++'s
# own string and container code (GCC bug 105329); later releases do not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zd_options INTERFACE -Wno-restrict -Wno-stringop-overread)
endif()
target_include_directories(zd_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/lib)
target_compile_features(zd_options INTERFACE cxx_std_20)
find_package(Threads REQUIRED)
target_link_libraries(zd_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

# Test builds compile the hooks that script the clock and the random source.
if(ZD_TESTS)
  target_compile_definitions(zd_options INTERFACE ZD_TEST_HOOKS)
endif()
if(ZD_SANITIZE)
  target_compile_options(zd_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(zd_options INTERFACE -fsanitize=address,undefined)
endif()
if(ZD_FUZZ)
  target_compile_options(zd_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(zd_options INTERFACE -fsanitize=address,undefined)
endif()
if(ZD_TSAN)
  target_compile_options(zd_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(zd_options INTERFACE -fsanitize=thread)
endif()

# zd_sources(<var> <dir>...): the C++ sources of the folders, picked up as files appear.
function(zd_sources var)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND all ${found})
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# zd_test_binary(<name> <dir> LIBS ...): one GoogleTest binary for one test folder.
function(zd_test_binary name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zd_test_support GTest::gtest GTest::gmock zd_options)
  target_compile_definitions(${name} PRIVATE
    ZD_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZD_FIXTURE_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ZD_BINARY_DIR="${PROJECT_BINARY_DIR}"
    ZD_PYTHON="/usr/bin/python3")
  # NO_PRETTY_VALUES: a parameterized test is named by its own name (or index)
  # alone, not with the printed parameter, which for a struct is its bytes,
  # addresses among them, and so changed from build to build.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}." NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1")
endfunction()
