# The browser build's program and the site that serves it (included from src/CMakeLists.txt).
# The link makes nimbrel.js, nimbrel.wasm and nimbrel.data (the generated assets, packed); then
# cmake/WebSite.cmake gives them content-hashed names in build-web/site/ beside index.html, with
# gzip-compressed twins, and prints the size of a first visit.

if(NOT NIMBREL_WEB_ASSETS OR NOT EXISTS ${NIMBREL_WEB_ASSETS}/Data.xml)
  message(FATAL_ERROR "NIMBREL_WEB_ASSETS must name the assets folder of a native build "
                      "(got '${NIMBREL_WEB_ASSETS}'); `make web` sets it")
endif()

set(NIMBREL_PAGE_JS ${PROJECT_SOURCE_DIR}/engine/platform/web/page.js)
add_executable(nimbrel web/main.cpp)
target_link_libraries(nimbrel PRIVATE nimbrel_game)
set_target_properties(nimbrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link SUFFIX ".js")
target_link_options(nimbrel PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sMAXIMUM_MEMORY=1GB
  -sFETCH=1
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  # What SDL's own JavaScript calls (audio start on a touch, its audio callback). The names
  # begin with $, which no build or shell line should see, so they come from a response file.
  @${PROJECT_SOURCE_DIR}/cmake/web-link.rsp
  "SHELL:--pre-js ${NIMBREL_PAGE_JS}"
  "SHELL:--preload-file ${NIMBREL_WEB_ASSETS}@/assets"
  # Contact sheets of the atlases are for people looking at the art, not for the game.
  "SHELL:--exclude-file '*/atlases/contact'"
  "SHELL:--exclude-file '*.stamp'")
set_property(TARGET nimbrel APPEND PROPERTY LINK_DEPENDS ${NIMBREL_PAGE_JS} ${NIMBREL_WEB_ASSETS}/Data.xml
                                                    ${PROJECT_SOURCE_DIR}/cmake/web-link.rsp)

set(NIMBREL_SITE ${CMAKE_BINARY_DIR}/site)
add_custom_command(TARGET nimbrel POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DLINK_DIR=${CMAKE_BINARY_DIR}/link -DSITE=${NIMBREL_SITE}
          -DPAGE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/web -P ${PROJECT_SOURCE_DIR}/cmake/WebSite.cmake
  VERBATIM)
