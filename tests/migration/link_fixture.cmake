# A folder link inside legacy data, made on the host (Wine cannot make one
# from Windows code) before the migration tests and removed after them.
set(vidlark_migration_link_script ${CMAKE_CURRENT_LIST_DIR}/make_link_fixture.sh)
add_test(NAME migration_link_fixture_setup COMMAND sh ${vidlark_migration_link_script} ${VIDLARK_WINEPREFIX})
add_test(NAME migration_link_fixture_cleanup
  COMMAND sh ${vidlark_migration_link_script} ${VIDLARK_WINEPREFIX} --remove)
set_tests_properties(migration_link_fixture_setup PROPERTIES FIXTURES_SETUP vidlark_migration_links LABELS migration)
set_tests_properties(migration_link_fixture_cleanup PROPERTIES
  FIXTURES_CLEANUP vidlark_migration_links LABELS migration)
