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
set(differing)
foreach(source IN LISTS sources)
  execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${source}
      WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${source})
    list(APPEND differing ${relative})
  endif()
endforeach()
list(LENGTH sources checked)
if(differing)
  list(JOIN differing "\n  " listed)
  message(FATAL_ERROR "laid out otherwise than .clang-format says:\n  ${listed}\n"
      "lay them out with: clang-format-14 -i FILE")
endif()
message(STATUS "${checked} sources follow .clang-format")
