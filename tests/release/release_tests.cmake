# The release as administrators and the package manager meet it, checked on
# the host with Debian's Python (its YAML and JSON-schema modules) driving
# the programs under Wine in the test prefix.
find_program(VIDLARK_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(release_tests ${CMAKE_CURRENT_SOURCE_DIR}/release)
set(release_prefix_arguments ${CMAKE_BINARY_DIR}/wine-run.sh ${VIDLARK_WINEPREFIX})

add_test(NAME release.package_manifest
  COMMAND ${VIDLARK_SYSTEM_PYTHON} ${release_tests}/package_manifest_test.py ${CMAKE_BINARY_DIR}
          ${release_prefix_arguments})
add_test(NAME release.deployment_commands
  COMMAND ${VIDLARK_SYSTEM_PYTHON} ${release_tests}/deployment_test.py ${CMAKE_BINARY_DIR}
          ${release_prefix_arguments})
# Builds the whole program a second time (once; later runs only link and sign).
add_test(NAME release.signed_build
  COMMAND ${VIDLARK_SYSTEM_PYTHON} ${release_tests}/signed_build_test.py ${CMAKE_BINARY_DIR}
          ${release_prefix_arguments} ${VIDLARK_STANDIN_PUBLISH_DIR} $<TARGET_FILE:prereq_fixture>)
set_tests_properties(release.package_manifest release.deployment_commands PROPERTIES
  LABELS release TIMEOUT 900 RESOURCE_LOCK vidlark_user_state)
set_tests_properties(release.signed_build PROPERTIES
  LABELS release TIMEOUT 3600 RESOURCE_LOCK vidlark_user_state)
