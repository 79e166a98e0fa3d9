# Installs the runner for other suites: `find_package(GoldenRunner CONFIG REQUIRED)`, then link
# `golden::runner` (it brings `golden::platform` and Threads) and call golden_discover_tests().
# The golden suite, the stand-in tool and the project's tests stay out of the install.

include(CMakePackageConfigHelpers)

set(GOLDEN_RUNNER_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/GoldenRunner")

install(TARGETS golden_runner golden_platform EXPORT GoldenRunnerTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(EXPORT GoldenRunnerTargets
  NAMESPACE golden::
  DESTINATION "${GOLDEN_RUNNER_CMAKE_DIR}")

# Headers keep their directory, as sources include them ("runner/entry.hpp"); the helpers of the
# runner's own tests are not part of it.
foreach(library IN ITEMS runner platform)
  file(GLOB_RECURSE headers RELATIVE "${PROJECT_SOURCE_DIR}" CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/${library}/*.hpp")
  list(FILTER headers EXCLUDE REGEX "test[^/]*\\.hpp$")
  foreach(header IN LISTS headers)
    get_filename_component(directory "${header}" DIRECTORY)
    install(FILES "${PROJECT_SOURCE_DIR}/${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${directory}")
  endforeach()
endforeach()

configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/GoldenRunnerConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/GoldenRunnerConfig.cmake"
  INSTALL_DESTINATION "${GOLDEN_RUNNER_CMAKE_DIR}")
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/GoldenRunnerConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/GoldenRunnerConfig.cmake"
  "${PROJECT_BINARY_DIR}/GoldenRunnerConfigVersion.cmake"
  "${CMAKE_CURRENT_LIST_DIR}/GoldenTestDiscovery.cmake"
  DESTINATION "${GOLDEN_RUNNER_CMAKE_DIR}")
