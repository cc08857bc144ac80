# The codebook of gameplay records (content/codebook.json) is the one source of the event ids:
# the game's constants and the research server's copy of the codebook are generated from it at
# configure time, into the build tree, and regenerated whenever it changes.

set(NIMBREL_CODEBOOK ${PROJECT_SOURCE_DIR}/content/codebook.json)
set(NIMBREL_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NIMBREL_CODEBOOK})

file(READ ${NIMBREL_CODEBOOK} codebook_text)
string(JSON event_count ERROR_VARIABLE codebook_error LENGTH "${codebook_text}" events)
if(codebook_error)
  message(FATAL_ERROR "content/codebook.json: ${codebook_error}")
endif()

set(event_lines "")
set(seen_ids "")
math(EXPR last "${event_count} - 1")
foreach(i RANGE ${last})
  string(JSON id GET "${codebook_text}" events ${i} id)
  string(JSON constant GET "${codebook_text}" events ${i} constant)
  string(JSON name GET "${codebook_text}" events ${i} name)
  if(NOT constant MATCHES "^EVENT_[A-Z_]+$" OR NOT id MATCHES "^[0-9]+$")
    message(FATAL_ERROR "content/codebook.json: event ${i} has a bad constant or id")
  endif()
  if(id IN_LIST seen_ids)
    message(FATAL_ERROR "content/codebook.json: event id ${id} is given twice")
  endif()
  list(APPEND seen_ids ${id})
  string(APPEND event_lines "static constexpr std::uint32_t ${constant} = ${id};  // ${name}\n")
endforeach()

# Written only when the text changes, so a reconfigure rebuilds nothing needlessly.
function(nimbrel_write_if_changed path text)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()

nimbrel_write_if_changed(${NIMBREL_GENERATED_DIR}/codebook/EventIds.inc
  "// Generated from content/codebook.json: the gameplay event ids, inside GameConstants.\n${event_lines}")

if(codebook_text MATCHES "\\)codebook\"")
  message(FATAL_ERROR "content/codebook.json must not contain )codebook\"")
endif()
nimbrel_write_if_changed(${NIMBREL_GENERATED_DIR}/codebook/CodebookText.cpp
  "// Generated from content/codebook.json.\n#include <string_view>\n\nnamespace nimbrel::server {\n\nstd::string_view codebookText() {\n    return R\"codebook(${codebook_text})codebook\";\n}\n\n}  // namespace nimbrel::server\n")
