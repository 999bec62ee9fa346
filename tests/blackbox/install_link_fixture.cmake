# An installation folder whose "extension" is a folder link to a folder
# outside it that holds one file of its own, and legacy data holding two names
# that differ only in case (Windows code cannot make either under Wine):
#   install\extension -> ..\elsewhere
#   elsewhere\keep.txt
#   case-twins\legacy\Notes.txt, case-twins\legacy\notes.txt
#   log-temp\Vidlark-setup.log and log-temp\Vidlark-bootstrapper-error.log
#     -> ..\log-target.txt, a file of someone else's
#   same-folder-link -> same-folder, another way to an installation folder
vidlark_add_link_fixture(blackbox vidlark_install_links vidlark-install-links
  install/ elsewhere/keep.txt=keep install/extension->../elsewhere
  case-twins/legacy/Notes.txt=capital case-twins/legacy/notes.txt=small
  "log-target.txt=someone's file" log-temp/Vidlark-setup.log->../log-target.txt
  log-temp/Vidlark-bootstrapper-error.log->../log-target.txt
  same-folder/ same-folder-link->same-folder)
