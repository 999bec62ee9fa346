# An installation folder whose "extension" is a folder link to a folder
# outside it that holds one file of its own, and legacy data holding two names
# that differ only in case (Windows code cannot make either under Wine):
#   install\extension -> ..\elsewhere
#   elsewhere\keep.txt
#   case-twins\legacy\Notes.txt, case-twins\legacy\notes.txt
#   log-temp\Vidlark-setup.log and log-temp\Vidlark-bootstrapper-error.log
#     -> ..\log-target.txt, a file of someone else's
#   same-folder-link -> same-folder, another way to an installation folder
#   dangling-log-temp\Vidlark-setup.log and ...\Vidlark-bootstrapper-error.log
#     -> ..\no-log-here.txt, which does not exist
#   linked-names\<case>: an installation of this program (its two manifests)
#     whose owned names are links to user's documents in
#     linked-names\documents: Vidlark.exe (to <case>.txt) for the cases
#     repair, uninstall and moved, and for the repair also VidlarkSetup.exe
#     (to repair-setup.txt) and com.orvanta.vidlark.json (to repair-host.txt)
#   linked-temp -> real-temp: a temporary folder reached through a folder link
set(vidlark_install_manifest "{\"product\": \"Vidlark\", \"version\": \"${PROJECT_VERSION}\"}")
set(vidlark_linked_names_entries
  "linked-names/repair/.vidlark-files.json=[\"Vidlark.exe\", \"VidlarkSetup.exe\", \"com.orvanta.vidlark.json\"]"
  "linked-names/repair/VidlarkSetup.exe->../documents/repair-setup.txt"
  "linked-names/repair/com.orvanta.vidlark.json->../documents/repair-host.txt"
  "linked-names/documents/repair-setup.txt=the user's repair-setup document"
  "linked-names/documents/repair-host.txt=the user's repair-host document"
  "linked-names/uninstall/.vidlark-files.json=[\"Vidlark.exe\"]"
  "linked-names/moved/.vidlark-files.json=[\"Vidlark.exe\"]")
foreach(case repair uninstall moved)
  list(APPEND vidlark_linked_names_entries
    "linked-names/${case}/.vidlark-install.json=${vidlark_install_manifest}"
    "linked-names/${case}/Vidlark.exe->../documents/${case}.txt"
    "linked-names/documents/${case}.txt=the user's ${case} document")
endforeach()
vidlark_add_link_fixture(blackbox vidlark_install_links vidlark-install-links
  install/ elsewhere/keep.txt=keep install/extension->../elsewhere
  case-twins/legacy/Notes.txt=capital case-twins/legacy/notes.txt=small
  "log-target.txt=someone's file" log-temp/Vidlark-setup.log->../log-target.txt
  log-temp/Vidlark-bootstrapper-error.log->../log-target.txt
  same-folder/ same-folder-link->same-folder
  dangling-log-temp/Vidlark-setup.log->../no-log-here.txt
  dangling-log-temp/Vidlark-bootstrapper-error.log->../no-log-here.txt
  ${vidlark_linked_names_entries}
  real-temp/ linked-temp->real-temp)
