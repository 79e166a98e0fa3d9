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

# Only what a suite includes (public_headers.bzl), under golden/ so that the headers cannot collide
# with a suite's own runner/ or platform/; they include one another relative to themselves.
foreach(header IN LISTS GOLDEN_PUBLIC_HEADERS)
  get_filename_component(folder "${header}" DIRECTORY)
  install(FILES "${header}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/golden/${folder}")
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
