# The release as administrators and the package manager meet it, checked on
# the host with Debian's Python (its YAML and JSON-schema modules) driving
# the programs under Wine in the test prefix (VIDLARK_SYSTEM_PYTHON).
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

# A second build of the shipped program from a copy of the source in another
# folder (BUILD/scratch, kept, so that later runs make only what changed):
# the same commit must give the same bytes, and a version changed in its one
# line must show everywhere. Both build for minutes on a small machine:
# label "rebuild". A signed build cannot compare, since every signature
# carries the time it was made.
if(NOT VIDLARK_SIGN_CERTIFICATE)
  add_test(NAME release.scratch_build
    COMMAND ${VIDLARK_SYSTEM_PYTHON} ${release_tests}/scratch_build.py ${CMAKE_BINARY_DIR}
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DVIDLARK_PAYLOAD_DIR=${VIDLARK_PAYLOAD_DIR}
            -DRuntimeDownloadUrl=${RuntimeDownloadUrl} -DRuntimeInstallerSha512=${RuntimeInstallerSha512}
            -DWebViewDownloadUrl=${WebViewDownloadUrl} -DVIDLARK_INSTALLER_URL=${VIDLARK_INSTALLER_URL})
  add_test(NAME release.reproducible_build
    COMMAND ${VIDLARK_SYSTEM_PYTHON} ${release_tests}/reproducible_build_test.py ${CMAKE_BINARY_DIR})
  add_test(NAME release.version_in_one_line
    COMMAND ${VIDLARK_SYSTEM_PYTHON} ${release_tests}/version_change_test.py ${CMAKE_BINARY_DIR}
            ${release_prefix_arguments})
  set_tests_properties(release.scratch_build PROPERTIES
    LABELS "release;rebuild" TIMEOUT 3600 FIXTURES_SETUP vidlark_scratch_build RESOURCE_LOCK vidlark_scratch_build)
  set_tests_properties(release.reproducible_build PROPERTIES
    LABELS "release;rebuild" TIMEOUT 300 FIXTURES_REQUIRED vidlark_scratch_build RESOURCE_LOCK vidlark_scratch_build)
  # Changes the scratch build's version, and back: after the comparison.
  set_tests_properties(release.version_in_one_line PROPERTIES
    LABELS "release;rebuild" TIMEOUT 3600 FIXTURES_REQUIRED vidlark_scratch_build DEPENDS release.reproducible_build
    RESOURCE_LOCK "vidlark_scratch_build;vidlark_user_state")
endif()
