# A folder link inside an installation folder, and legacy data holding two
# names that differ only in case, made on the host (Wine cannot make either
# from Windows code) before the black-box tests and removed after them.
set(vidlark_install_link_script ${CMAKE_CURRENT_LIST_DIR}/make_install_link_fixture.sh)
add_test(NAME blackbox_link_fixture_setup COMMAND sh ${vidlark_install_link_script} ${VIDLARK_WINEPREFIX})
add_test(NAME blackbox_link_fixture_cleanup COMMAND sh ${vidlark_install_link_script} ${VIDLARK_WINEPREFIX} --remove)
set_tests_properties(blackbox_link_fixture_setup PROPERTIES FIXTURES_SETUP vidlark_install_links LABELS blackbox)
set_tests_properties(blackbox_link_fixture_cleanup PROPERTIES FIXTURES_CLEANUP vidlark_install_links LABELS blackbox)
