# Build settings shared by every target of the project.

# Warnings are errors in our own code; third-party headers come in as system headers.
add_compile_options(-Wall -Wextra -Wpedantic -Werror)

if(NIMBREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  # Sanitized debug builds stay fast enough to run whole games in tests.
  add_compile_options(-O1 -g)
endif()

if(NIMBREL_WEB)
  # EM_ASM blocks name their arguments $0, $1, ... C++ exceptions are the wasm proposal's:
  # smaller and faster than the JavaScript-based ones.
  add_compile_options(-Wno-dollar-in-identifier-extension -fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
endif()

# Sources of the other platform are left out of a target's globbed sources.
function(nimbrel_platform_sources var)
  if(NIMBREL_WEB)
    list(FILTER ${var} EXCLUDE REGEX "/native/")
  else()
    list(FILTER ${var} EXCLUDE REGEX "/web/")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

find_package(PkgConfig REQUIRED)

# Every executable finds its shipped files relative to itself, in the build tree.
set(NIMBREL_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)

# nimbrel_add_test(NAME SOURCES ... LIBS ...): a GoogleTest program registered with CTest.
find_package(GTest QUIET)
function(nimbrel_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE NIMBREL_ASSET_DIR="${NIMBREL_ASSET_DIR}"
                                             NIMBREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# nimbrel_add_child_folders(): every folder below the current one with a CMakeLists.txt joins
# the build; without the game only those named for the server (proto, server, server_*) do.
function(nimbrel_add_child_folders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      continue()
    endif()
    if(NOT NIMBREL_GAME AND NOT child MATCHES "^(proto|server|server_.*|bench)$")
      continue()
    endif()
    add_subdirectory(${child})
  endforeach()
endfunction()
