# The libraries of the browser build: static wasm libraries built by scripts/build-web-deps into
# the prefix NIMBREL_WEB_DEPS. They get the same target names as the native packages, so the
# layers' own CMake files link them alike.

if(NOT NIMBREL_WEB_DEPS OR NOT EXISTS ${NIMBREL_WEB_DEPS}/.complete)
  message(FATAL_ERROR "NIMBREL_WEB_DEPS must name a finished prefix of scripts/build-web-deps "
                      "(got '${NIMBREL_WEB_DEPS}'); `make web` sets it")
endif()

function(nimbrel_web_library target)
  cmake_parse_arguments(W "" "" "LIBS;INCLUDES" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(files)
  foreach(lib ${W_LIBS})
    find_library(NIMBREL_WEB_LIB_${lib} NAMES ${lib} PATHS ${NIMBREL_WEB_DEPS}/lib NO_DEFAULT_PATH
                 NO_CMAKE_FIND_ROOT_PATH)
    if(NOT NIMBREL_WEB_LIB_${lib})
      message(FATAL_ERROR "the web build's prefix ${NIMBREL_WEB_DEPS} has no lib${lib}.a")
    endif()
    list(APPEND files ${NIMBREL_WEB_LIB_${lib}})
  endforeach()
  set(includes ${NIMBREL_WEB_DEPS}/include)
  foreach(dir ${W_INCLUDES})
    list(APPEND includes ${NIMBREL_WEB_DEPS}/include/${dir})
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${files}"
                                             INTERFACE_INCLUDE_DIRECTORIES "${includes}")
endfunction()

nimbrel_web_library(PkgConfig::SDL2 INCLUDES SDL2
  LIBS SDL2_mixer SDL2_ttf SDL2_image SDL2 vorbisfile vorbis ogg freetype png16 z)
nimbrel_web_library(PkgConfig::PNG LIBS png16 z)
nimbrel_web_library(PkgConfig::OPENSSL LIBS crypto)
nimbrel_web_library(PkgConfig::SQLITE LIBS sqlite3)
nimbrel_web_library(pugixml::pugixml LIBS pugixml)
nimbrel_web_library(chipmunk LIBS chipmunk)

# nlohmann-json is header-only: Debian's header, without the rest of the host's include folder.
set(NIMBREL_WEB_JSON ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${NIMBREL_WEB_JSON})
if(NOT EXISTS ${NIMBREL_WEB_JSON}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${NIMBREL_WEB_JSON}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${NIMBREL_WEB_JSON})
