# An installation folder whose "extension" is a folder link to a folder
# outside it that holds one file of its own:
#   install\extension -> ..\elsewhere
#   elsewhere\keep.txt
vidlark_add_link_fixture(blackbox vidlark_install_links vidlark-install-links
  install/ elsewhere/keep.txt=keep install/extension->../elsewhere)
