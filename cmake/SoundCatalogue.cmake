# The sound catalogue (content/sounds.json) is the one list of the shipped sounds: the game's
# catalogue and the names nimbrel-assets synthesises are generated from it at configure time,
# into the build tree, and regenerated whenever it changes. Uses nimbrel_write_if_changed
# (cmake/Codebook.cmake).

set(NIMBREL_SOUND_CATALOGUE ${PROJECT_SOURCE_DIR}/content/sounds.json)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NIMBREL_SOUND_CATALOGUE})

file(READ ${NIMBREL_SOUND_CATALOGUE} sounds_text)
string(JSON sound_count ERROR_VARIABLE sounds_error LENGTH "${sounds_text}" sounds)
if(sounds_error OR sound_count EQUAL 0)
  message(FATAL_ERROR "content/sounds.json: no list of sounds (${sounds_error})")
endif()

set(sound_lines "")
set(seen_files "")
math(EXPR last "${sound_count} - 1")
foreach(i RANGE ${last})
  string(JSON file ERROR_VARIABLE sounds_error GET "${sounds_text}" sounds ${i} file)
  string(JSON play ERROR_VARIABLE play_error GET "${sounds_text}" sounds ${i} play)
  if(play_error)
    set(play "${file}")
  endif()
  # File names become paths in the assets folder: plain names only.
  if(sounds_error OR NOT file MATCHES "^[A-Za-z0-9_]+$" OR NOT play MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "content/sounds.json: sound ${i} needs a file (and play) name of letters, digits and _")
  endif()
  if(file IN_LIST seen_files)
    message(FATAL_ERROR "content/sounds.json: the file ${file} is given twice")
  endif()
  list(APPEND seen_files ${file})
  string(APPEND sound_lines "    {\"${file}\", \"${play}\"},\n")
endforeach()

nimbrel_write_if_changed(${NIMBREL_GENERATED_DIR}/sounds/SoundCatalogue.h
"// Generated from content/sounds.json: the shipped sounds in registration order.
#pragma once

#include <array>
#include <string_view>

namespace nimbrel::content {

struct SoundEntry {
    std::string_view catalogueName;  // the sound file's name, without .ogg or .wav
    std::string_view playName;       // the name the game plays it by
};

inline constexpr std::array<SoundEntry, ${sound_count}> kSoundCatalogue{{
${sound_lines}}};

}  // namespace nimbrel::content
")
