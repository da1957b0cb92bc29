# Lists every C++ source whose layout differs from .clang-format, with the
# command that lays it out; fails when there is one.
set(folders analysis auswertung bench console fuzz laplog logformat platform programs race race_state screen sensor
    tests)
set(sources)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.hpp")
  list(APPEND sources ${found})
endforeach()
list(SORT sources)
# One run over all of them: clang-format names each place laid out
# otherwise as "FILE:LINE:COLUMN: error: code should be clang-formatted".
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${sources}
    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE told)
set(differing)
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error: code should be clang-formatted" places "${told}")
  foreach(place IN LISTS places)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error: .*" "" source "${place}")
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
    list(APPEND differing ${relative})
  endforeach()
  list(REMOVE_DUPLICATES differing)
  # A fault of clang-format itself, not of a source's layout.
  if(NOT differing)
    message(FATAL_ERROR "${CLANG_FORMAT} failed:\n${told}")
  endif()
endif()
list(LENGTH sources checked)
if(differing)
  list(JOIN differing "\n  " listed)
  message(FATAL_ERROR "laid out otherwise than .clang-format says:\n  ${listed}\n"
      "lay them out with: clang-format-14 -i FILE")
endif()
message(STATUS "${checked} sources follow .clang-format")
