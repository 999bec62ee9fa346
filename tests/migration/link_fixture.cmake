# Legacy data that holds a folder link to a folder outside it:
#   legacy\own.txt
#   legacy\nested\deep.txt
#   legacy\linked -> ..\outside
#   outside\secret.txt
vidlark_add_link_fixture(migration vidlark_migration_links vidlark-migration-links
  legacy/own.txt=own legacy/nested/deep.txt=deep outside/secret.txt=secret legacy/linked->../outside)
