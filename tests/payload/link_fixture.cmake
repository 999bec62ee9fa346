# Folder links for the payload tests, made on the host (Wine cannot make them
# from Windows code) in this build's prefix before the tests that require the
# fixture "vidlark_payload_links", and removed after them.
set(vidlark_link_fixture_script ${CMAKE_CURRENT_LIST_DIR}/make_link_fixture.sh)
add_test(NAME payload_link_fixture_setup COMMAND sh ${vidlark_link_fixture_script} ${VIDLARK_WINEPREFIX})
add_test(NAME payload_link_fixture_cleanup COMMAND sh ${vidlark_link_fixture_script} ${VIDLARK_WINEPREFIX} --remove)
set_tests_properties(payload_link_fixture_setup PROPERTIES
  FIXTURES_SETUP vidlark_payload_links LABELS payload)
set_tests_properties(payload_link_fixture_cleanup PROPERTIES
  FIXTURES_CLEANUP vidlark_payload_links LABELS payload)
