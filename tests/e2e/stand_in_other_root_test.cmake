# Configures and builds the stand-in for another project root that holds a tool of its own, with
# the flags of a sanitizer preset, then checks that the other root's tool is untouched and that the
# stand-in was built without the sanitizer.
file(REMOVE_RECURSE "${WORK_DIR}")
set(other_root "${WORK_DIR}/other root")
set(users_tool "${other_root}/target/debug/vask")
set(content "#!/bin/sh\necho the user's own tool\n")
file(WRITE "${users_tool}" "${content}")

execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" -DCMAKE_BUILD_TYPE=Debug
    "-DCMAKE_CXX_FLAGS=-fsanitize=address" "-DGOLDEN_PROJECT_ROOT=${other_root}"
    -DGOLDEN_BUILD_TESTS=OFF
  RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring for another root failed: ${configured}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/build" --target vask
  RESULT_VARIABLE built OUTPUT_QUIET)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the stand-in failed: ${built}")
endif()

file(READ "${users_tool}" after)
if(NOT after STREQUAL content)
  message(FATAL_ERROR "the build changed ${users_tool}")
endif()
set(stand_in "${WORK_DIR}/build/vask/stand_in/vask")
if(NOT EXISTS "${stand_in}")
  message(FATAL_ERROR "the stand-in was not built in the build tree at ${stand_in}")
endif()
file(STRINGS "${stand_in}" sanitizer_traces REGEX "libasan|AddressSanitizer")
if(sanitizer_traces)
  message(FATAL_ERROR "${stand_in} was built with the sanitizer")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
