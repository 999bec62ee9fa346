# The folder links that the path and removal tests walk through:
#   real\base\sub          real folders
#   link-to-real           -> real   (a base that is a link, or lies below one)
#   owner\sibling          real folder next to the links below
#   owner\linked           -> ..\real (a link at a subfolder of the base "owner")
#   owner\owned.json       -> ..\real (a target that is itself a link)
#   removal\tree           a tree to remove, holding own.txt, nested\deep.txt
#                          and link -> ..\kept (a folder link inside it)
#   removal\kept\precious.txt   what that link points at, which must stay
#   fuzz\install           a base for random removals, holding
#                          link -> ..\kept (with precious.txt) and user.txt;
#                          fuzz\above.txt lies above it
vidlark_add_link_fixture(payload vidlark_payload_links vidlark-link-fixture
  real/base/sub/ owner/sibling/ link-to-real->real owner/linked->../real owner/owned.json->../real
  removal/tree/nested/ removal/tree/own.txt=own removal/tree/nested/deep.txt=deep
  removal/kept/precious.txt=precious removal/tree/link->../kept
  fuzz/above.txt=above fuzz/install/user.txt=user fuzz/kept/precious.txt=precious fuzz/install/link->../kept)
