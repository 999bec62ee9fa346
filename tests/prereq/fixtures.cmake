# The prerequisite test rig: a test certificate authority, stand-in installers
# signed with it, a local HTTPS server that CTest starts and stops, and the
# download settings that point the tests' programs at that server.

# Several build folders on one machine (clones, CI jobs) each get a port of
# their own, derived from the folder's path.
string(MD5 build_hash ${CMAKE_BINARY_DIR})
string(SUBSTRING ${build_hash} 0 3 build_hash)
math(EXPR default_port "41000 + 0x${build_hash}" OUTPUT_FORMAT DECIMAL)
set(VIDLARK_TEST_HTTPS_PORT ${default_port} CACHE STRING "Port of the local HTTPS server of the download tests")
set(prereq_root ${CMAKE_BINARY_DIR}/prereq-fixtures)   # what the server serves
set(prereq_certs ${CMAKE_BINARY_DIR}/test-certificates)
file(MAKE_DIRECTORY ${prereq_root}/served)
set(prereq_tools ${PROJECT_SOURCE_DIR}/tools)

# Checked on every build: the script remakes the certificates only when they
# are about to expire or were made by an older version of it. Unchanged files
# leave everything signed with them as it is.
add_custom_target(test_certificates ALL
  COMMAND bash ${prereq_tools}/make_test_certificates.sh ${prereq_certs}
  BYPRODUCTS ${prereq_certs}/ca.der ${prereq_certs}/signer.pem ${prereq_certs}/server.pem
             ${prereq_certs}/untrusted.pem
  COMMENT "Checking the test certificates")

# The stand-in program, once per set of version strings. BLOCK names the
# string block; TRANSLATION is the VarFileInfo block or empty for none.
set(prereq_fixture_source ${prereq_tools}/prereq_fixtures/prereq_fixture.cpp)
function(vidlark_prereq_fixture name)
  cmake_parse_arguments(F "" "BLOCK;COMPANY;PRODUCT;DESCRIPTION;VERSION;EXTRA_BLOCK;TRANSLATION" "" ${ARGN})
  set(FIXTURE_BLOCK ${F_BLOCK})
  set(FIXTURE_COMPANY ${F_COMPANY})
  set(FIXTURE_PRODUCT ${F_PRODUCT})
  set(FIXTURE_DESCRIPTION ${F_DESCRIPTION})
  set(FIXTURE_VERSION ${F_VERSION})
  set(FIXTURE_EXTRA_BLOCK "${F_EXTRA_BLOCK}")
  set(FIXTURE_TRANSLATION "${F_TRANSLATION}")
  configure_file(${prereq_tools}/prereq_fixtures/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/fixtures/${name}.rc @ONLY)
  add_executable(${name} ${prereq_fixture_source} ${CMAKE_CURRENT_BINARY_DIR}/fixtures/${name}.rc)
  target_link_libraries(${name} PRIVATE vidlark_build_options advapi32 crypt32)
  target_link_options(${name} PRIVATE -municode -static)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fixtures)
endfunction()

set(us_english "VALUE \"Translation\", 0x0409, 1200")
set(runtime_product "Microsoft Windows Desktop Runtime ${VIDLARK_REQUIRED_RUNTIME_VERSION} (x64)")
vidlark_prereq_fixture(fixture_runtime BLOCK 040904b0 COMPANY "Microsoft Corporation"
  PRODUCT ${runtime_product} DESCRIPTION ${runtime_product} VERSION ${VIDLARK_REQUIRED_RUNTIME_VERSION}.51209
  TRANSLATION "  BLOCK \"VarFileInfo\"\n  BEGIN\n    ${us_english}\n  END")
vidlark_prereq_fixture(fixture_runtime_short_version BLOCK 040904b0 COMPANY "Microsoft Corporation"
  PRODUCT ${runtime_product} DESCRIPTION ${runtime_product} VERSION ${VIDLARK_REQUIRED_RUNTIME_VERSION}
  TRANSLATION "  BLOCK \"VarFileInfo\"\n  BEGIN\n    ${us_english}\n  END")
vidlark_prereq_fixture(fixture_runtime_other_release BLOCK 040904b0 COMPANY "Microsoft Corporation"
  PRODUCT "Microsoft Windows Desktop Runtime 10.0.11 (x64)" DESCRIPTION "Microsoft Windows Desktop Runtime 10.0.11 (x64)"
  VERSION 10.0.11.50101 TRANSLATION "  BLOCK \"VarFileInfo\"\n  BEGIN\n    ${us_english}\n  END")
vidlark_prereq_fixture(fixture_webview BLOCK 040904b0 COMPANY "Microsoft Corporation"
  PRODUCT "Microsoft Edge Update" DESCRIPTION "Microsoft Edge Update Setup" VERSION 1.3.185.17
  TRANSLATION "  BLOCK \"VarFileInfo\"\n  BEGIN\n    ${us_english}\n  END")
vidlark_prereq_fixture(fixture_webview_wrong_case BLOCK 040904b0 COMPANY "Microsoft corporation"
  PRODUCT "Microsoft Edge Update" DESCRIPTION "Microsoft Edge Update Setup" VERSION 1.3.185.17
  TRANSLATION "  BLOCK \"VarFileInfo\"\n  BEGIN\n    ${us_english}\n  END")
# Version resources without a translation list, and one whose first
# translation has the string empty.
vidlark_prereq_fixture(fixture_untranslated_us BLOCK 040904b0 COMPANY "Untranslated Company"
  PRODUCT "Untranslated Product" DESCRIPTION "d" VERSION 1.0)
vidlark_prereq_fixture(fixture_untranslated_german BLOCK 040704b0 COMPANY "Firma"
  PRODUCT "Produkt" DESCRIPTION "d" VERSION 1.0)
vidlark_prereq_fixture(fixture_empty_first BLOCK 041904b0 COMPANY "" PRODUCT "" DESCRIPTION "d" VERSION 1.0
  EXTRA_BLOCK "    BLOCK \"040904b0\"\n    BEGIN\n      VALUE \"ProductName\", \"Second Product\"\n    END"
  TRANSLATION "  BLOCK \"VarFileInfo\"\n  BEGIN\n    VALUE \"Translation\", 0x0419, 1200, 0x0409, 1200\n  END")
# No version resource at all; also the trust and tamper helper.
add_executable(prereq_fixture ${prereq_fixture_source})
target_link_libraries(prereq_fixture PRIVATE vidlark_build_options advapi32 crypt32)
target_link_options(prereq_fixture PRIVATE -municode -static)
set_target_properties(prereq_fixture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fixtures)

# The served installers. Runtime installers are padded to the size a real one
# has, since anything smaller is refused before the digest is looked at.
set(runtime_size 50000000)
set(prereq_make ${Python3_EXECUTABLE} ${prereq_tools}/make_fixture_installer.py)
set(signer --sign-with ${prereq_certs})
set(prereq_digest_header ${CMAKE_CURRENT_BINARY_DIR}/generated/runtime_fixture_digest.h)
set(prereq_installers)
function(vidlark_prereq_installer output target)
  add_custom_command(
    OUTPUT ${prereq_root}/${output}
    ${ARGN}
    COMMAND ${prereq_make} $<TARGET_FILE:${target}> ${prereq_root}/${output} ${VIDLARK_INSTALLER_OPTIONS}
    DEPENDS ${target} ${prereq_tools}/make_fixture_installer.py ${prereq_certs}/signer.pem
    COMMENT "Making the served installer ${output}")
  set(prereq_installers ${prereq_installers} ${prereq_root}/${output} PARENT_SCOPE)
endfunction()
set(VIDLARK_INSTALLER_OPTIONS --pad-to ${runtime_size} ${signer} --digest-header ${prereq_digest_header})
vidlark_prereq_installer(runtime-signed.exe fixture_runtime BYPRODUCTS ${prereq_digest_header})
set(VIDLARK_INSTALLER_OPTIONS --pad-to ${runtime_size})
vidlark_prereq_installer(runtime-unsigned.exe fixture_runtime)
set(VIDLARK_INSTALLER_OPTIONS --pad-to ${runtime_size} ${signer} --spoil)
vidlark_prereq_installer(runtime-spoiled.exe fixture_runtime)
set(VIDLARK_INSTALLER_OPTIONS --pad-to ${runtime_size} ${signer})
vidlark_prereq_installer(runtime-short-version.exe fixture_runtime_short_version)
vidlark_prereq_installer(runtime-other-release.exe fixture_runtime_other_release)
vidlark_prereq_installer(runtime-no-version.exe prereq_fixture)
set(VIDLARK_INSTALLER_OPTIONS ${signer})
vidlark_prereq_installer(webview-signed.exe fixture_webview)
vidlark_prereq_installer(webview-wrong-case.exe fixture_webview_wrong_case)
set(VIDLARK_INSTALLER_OPTIONS)
vidlark_prereq_installer(webview-unsigned.exe fixture_webview)
add_custom_target(prereq_fixtures DEPENDS ${prereq_installers}
  fixture_untranslated_us fixture_untranslated_german fixture_empty_first prereq_fixture)

# Settings of every test program: the local server, and the digest of the
# signed runtime stand-in (a macro of the generated header).
set(VIDLARK_TEST_SERVER https://127.0.0.1:${VIDLARK_TEST_HTTPS_PORT})
vidlark_add_download_settings(vidlark_test_download_settings
  ${VIDLARK_TEST_SERVER}/files/served/${VIDLARK_RUNTIME_INSTALLER_NAME}
  VIDLARK_FIXTURE_RUNTIME_SHA512
  ${VIDLARK_TEST_SERVER}/redirect/served/MicrosoftEdgeWebview2Setup.exe)
target_compile_options(vidlark_test_download_settings PRIVATE -include ${prereq_digest_header})
add_dependencies(vidlark_test_download_settings prereq_fixtures)

vidlark_add_setup_executable(VidlarkSetupLocalDownloads ${VIDLARK_PAYLOAD} ${CMAKE_BINARY_DIR}/test-variants
  vidlark_test_download_settings)

# CTest starts the server and trusts the authority in the test prefix before
# any test that downloads, and stops the server after the last one.
add_test(NAME prereq.server.start
  COMMAND ${Python3_EXECUTABLE} ${prereq_tools}/https_test_server.py start ${prereq_root}
          ${VIDLARK_TEST_HTTPS_PORT} ${prereq_certs})
vidlark_windows_path(prereq_ca_der ${prereq_certs}/ca.der)
add_test(NAME prereq.server.trust_authority COMMAND prereq_fixture --trust-ca ${prereq_ca_der})
add_test(NAME prereq.server.stop
  COMMAND ${Python3_EXECUTABLE} ${prereq_tools}/https_test_server.py stop ${prereq_root})
set_tests_properties(prereq.server.trust_authority PROPERTIES DEPENDS prereq.server.start)
set_tests_properties(prereq.server.start prereq.server.trust_authority PROPERTIES
  FIXTURES_SETUP vidlark_https LABELS "prereq;runtime_flow")
set_tests_properties(prereq.server.stop PROPERTIES FIXTURES_CLEANUP vidlark_https LABELS "prereq;runtime_flow")

vidlark_windows_path(VIDLARK_TEST_LOCAL_SETUP_EXE ${CMAKE_BINARY_DIR}/test-variants/VidlarkSetupLocalDownloads.exe)
vidlark_windows_path(VIDLARK_TEST_PREREQ_ROOT ${prereq_root})
vidlark_windows_path(VIDLARK_TEST_PREREQ_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/fixtures)
