# golden_discover_tests: one CTest test per case of a suite built on the golden runner.
#
#   golden_discover_tests(<target>
#       [EXTRA_ARGS arg...]          arguments added to every case's command line
#       [TEST_PREFIX prefix]         put before each case name to make the test name
#       [TEST_SUFFIX suffix]         put after it
#       [WORKING_DIRECTORY dir]      where the cases run (default: the current binary directory)
#       [TIMEOUT seconds]            the TIMEOUT property of every test
#       [LABELS label...]            labels added to the kind word ("test" or "benchmark")
#       [PROPERTIES name value...]   further test properties for every test
#       [DISCOVERY_TIMEOUT seconds]  how long the listing may take (default 5))
#
# The cases are listed each time CTest starts, not when CMake configures: a suite may find cases at
# run time (files it reads), so a listing may change without a rebuild. CTest runs the built suite
# with `--list --format terse` and registers each case as `<suite> EXTRA_ARGS --exact -- NAME`. A
# case the registry marks as ignored is reported as skipped.

include_guard(GLOBAL)

# `text` as a bracket argument, which CMake reads back verbatim whatever the text holds.
function(_golden_bracket out text)
  set(equals "")
  while(text MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

# Each element of a list as a bracket argument, separated by spaces.
function(_golden_bracket_list out)
  set(words "")
  foreach(item IN LISTS ARGN)
    _golden_bracket(word "${item}")
    string(APPEND words " ${word}")
  endforeach()
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

# Test time: lists the suite's cases and writes the add_test() calls for them into TESTS_FILE.
function(_golden_write_case_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg ""
    "EXECUTABLE;TESTS_FILE;CMAKE;TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;TIMEOUT;DISCOVERY_TIMEOUT"
    "EXTRA_ARGS;LABELS;PROPERTIES")

  # The listing must see every case, even when CTest itself runs as one shard of a larger run.
  execute_process(
    COMMAND "${arg_CMAKE}" -E env --unset=TEST_TOTAL_SHARDS --unset=TEST_SHARD_INDEX
            --unset=TEST_SHARD_STATUS_FILE
            "${arg_EXECUTABLE}" --list --format terse
    WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}"
    TIMEOUT ${arg_DISCOVERY_TIMEOUT}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR
      "Listing the cases of ${arg_EXECUTABLE} failed (status: ${status}):\n${errors}${listing}")
  endif()

  _golden_bracket(executable "${arg_EXECUTABLE}")
  _golden_bracket_list(extra_args ${arg_EXTRA_ARGS})
  _golden_bracket(working_directory "${arg_WORKING_DIRECTORY}")
  _golden_bracket_list(properties ${arg_PROPERTIES})
  # A case run alone whose one result is "ignored" passed nothing: show it as skipped. (A ";"
  # would split the property into several patterns, so "." stands for it.)
  _golden_bracket(skip_pattern "test result: ok\\. 0 passed. 0 failed. 1 ignored.")

  set(content "# Written by golden_discover_tests from the listing of ${arg_EXECUTABLE}\n")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # "NAME: KIND"; the name itself may hold ": ", the kind word never does.
    if(NOT line MATCHES "^(.*): (test|benchmark)$")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(label_list "${CMAKE_MATCH_2}" ${arg_LABELS})
    _golden_bracket(name_arg "${name}")
    _golden_bracket(test_name "${arg_TEST_PREFIX}${name}${arg_TEST_SUFFIX}")
    _golden_bracket(labels "${label_list}")
    string(APPEND content
      "add_test(${test_name} ${executable}${extra_args} --exact -- ${name_arg})\n"
      "set_tests_properties(${test_name} PROPERTIES WORKING_DIRECTORY ${working_directory}"
      " LABELS ${labels} SKIP_REGULAR_EXPRESSION ${skip_pattern}")
    if(NOT arg_TIMEOUT STREQUAL "")
      string(APPEND content " TIMEOUT ${arg_TIMEOUT}")
    endif()
    string(APPEND content "${properties})\n")
  endforeach()
  file(WRITE "${arg_TESTS_FILE}" "${content}")
endfunction()

function(golden_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;TIMEOUT;DISCOVERY_TIMEOUT"
    "EXTRA_ARGS;LABELS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "golden_discover_tests: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "golden_discover_tests: ${target} is not a target")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 5)
  endif()
  list(LENGTH arg_PROPERTIES property_words)
  math(EXPR odd "${property_words} % 2")
  if(odd)
    message(FATAL_ERROR "golden_discover_tests: PROPERTIES needs name and value pairs")
  endif()

  # Several calls for one target in one directory each get their own files.
  get_property(calls TARGET ${target} PROPERTY GOLDEN_DISCOVERY_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR calls "${calls} + 1")
  set_property(TARGET ${target} PROPERTY GOLDEN_DISCOVERY_CALLS ${calls})
  set(file_base "${CMAKE_CURRENT_BINARY_DIR}/${target}_cases_${calls}")

  set(arguments "")
  foreach(single IN ITEMS TEST_PREFIX TEST_SUFFIX WORKING_DIRECTORY TIMEOUT DISCOVERY_TIMEOUT)
    _golden_bracket(value "${arg_${single}}")
    string(APPEND arguments "\n    ${single} ${value}")
  endforeach()
  foreach(multiple IN ITEMS EXTRA_ARGS LABELS PROPERTIES)
    _golden_bracket_list(values ${arg_${multiple}})
    string(APPEND arguments "\n    ${multiple}${values}")
  endforeach()
  _golden_bracket(module "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
  # CTest does not tell its scripts where CMake is.
  _golden_bracket(cmake "${CMAKE_COMMAND}")
  # Stands in for the cases while the suite is not built, so that the gap shows, under the labels
  # the cases get: selecting them by label before a build finds it. It fails by what it prints,
  # which says what to do.
  _golden_bracket(not_built "${arg_TEST_PREFIX}${target}_NOT_BUILT${arg_TEST_SUFFIX}")
  set(not_built_labels test ${arg_LABELS})
  _golden_bracket(not_built_labels "${not_built_labels}")
  _golden_bracket(not_built_text
    "${target} is not built: build it, then run ctest again to register its cases")
  set(add_not_built "add_test(${not_built} ${cmake} -E echo ${not_built_text})
  set_tests_properties(${not_built} PROPERTIES LABELS ${not_built_labels}
    FAIL_REGULAR_EXPRESSION [==[ is not built: build it]==])")

  # Read by CTest before it runs anything: list the cases, then register them. Multi-configuration
  # builds get one file per configuration.
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    set(config_suffix "-$<CONFIG>")
  else()
    set(config_suffix "")
  endif()
  set(include_file "${file_base}_include${config_suffix}.cmake")
  _golden_bracket(tests_file "${file_base}_tests${config_suffix}.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(_golden_executable [==[$<TARGET_FILE:${target}>]==])
set(_golden_tests_file ${tests_file})
if(NOT EXISTS \"\${_golden_executable}\")
  ${add_not_built}
  return()
endif()
include(${module})
_golden_write_case_tests(
  EXECUTABLE \"\${_golden_executable}\"
  TESTS_FILE \"\${_golden_tests_file}\"
  CMAKE ${cmake}${arguments})
include(\"\${_golden_tests_file}\")
")

  if(multi_config)
    _golden_bracket(base "${file_base}")
    set(include_file "${file_base}_include.cmake")
    file(WRITE "${include_file}"
"set(_golden_base ${base})
if(EXISTS \"\${_golden_base}_include-\${CTEST_CONFIGURATION_TYPE}.cmake\")
  include(\"\${_golden_base}_include-\${CTEST_CONFIGURATION_TYPE}.cmake\")
else()
  ${add_not_built}
endif()
")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
