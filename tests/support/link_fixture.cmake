# Folder links for the tests of a suite, made on the host (Wine cannot make
# them from Windows code) in this build's prefix, as C:\FOLDER holding the
# ENTRIES that make_link_fixture.sh takes, before the tests that require the
# fixture FIXTURE, and removed after them. The two steps are the tests
# SUITE_link_fixture_setup and SUITE_link_fixture_cleanup, labelled SUITE.
function(vidlark_add_link_fixture suite fixture folder)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/make_link_fixture.sh)
  add_test(NAME ${suite}_link_fixture_setup COMMAND sh ${script} ${VIDLARK_WINEPREFIX} ${folder} ${ARGN})
  add_test(NAME ${suite}_link_fixture_cleanup COMMAND sh ${script} ${VIDLARK_WINEPREFIX} ${folder} --remove)
  set_tests_properties(${suite}_link_fixture_setup PROPERTIES FIXTURES_SETUP ${fixture} LABELS ${suite})
  set_tests_properties(${suite}_link_fixture_cleanup PROPERTIES FIXTURES_CLEANUP ${fixture} LABELS ${suite})
endfunction()
