# Every fact that names the product, written once: the version in the
# project() call, everything else in product_facts.json. The build turns them
# into what each reader takes: a header for the C++ code and the resource
# scripts, the extension's manifest, and a JSON file for the release tools.

# Found from this file, so that the benchmarks' own project can include it.
get_filename_component(facts_root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(VIDLARK_FACTS_SOURCE ${facts_root}/product_facts.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VIDLARK_FACTS_SOURCE})
file(READ ${VIDLARK_FACTS_SOURCE} VIDLARK_FACTS_JSON)

# Reads one text fact into `out`. A quote or a backslash would need escaping
# differently in C++, in resource scripts and in JSON; no name needs one.
function(vidlark_read_fact out)
  string(JSON value GET "${VIDLARK_FACTS_JSON}" ${ARGN})
  if(value MATCHES "[\"\\\\]")
    string(REPLACE ";" "." where "${ARGN}")
    message(FATAL_ERROR "product_facts.json: ${where} holds a quote or a backslash")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

foreach(group current legacy setup)
  string(JSON members LENGTH "${VIDLARK_FACTS_JSON}" ${group})
  math(EXPR last "${members} - 1")
  foreach(index RANGE ${last})
    string(JSON member MEMBER "${VIDLARK_FACTS_JSON}" ${group} ${index})
    string(JSON kind TYPE "${VIDLARK_FACTS_JSON}" ${group} ${member})
    if(kind STREQUAL "STRING")
      vidlark_read_fact(FACT_${group}_${member} ${group} ${member})
    endif()
  endforeach()
endforeach()
vidlark_read_fact(VIDLARK_REQUIRED_RUNTIME_VERSION requiredRuntimeVersion)

# The host names as the items of a C++ array of wide texts.
set(host_names)
string(JSON host_count LENGTH "${VIDLARK_FACTS_JSON}" current hostNames)
math(EXPR last "${host_count} - 1")
foreach(index RANGE ${last})
  vidlark_read_fact(host current hostNames ${index})
  list(APPEND host_names "L\"${host}\"")
endforeach()
string(JOIN ", " FACT_current_hostNames ${host_names})

set(VIDLARK_VERSION_TWEAK 0)
if(PROJECT_VERSION_TWEAK)
  set(VIDLARK_VERSION_TWEAK ${PROJECT_VERSION_TWEAK})
endif()
# The vendor's name for the runtime installer, in its download address and
# in the setup program's temporary folder.
set(VIDLARK_RUNTIME_INSTALLER_NAME "windowsdesktop-runtime-${VIDLARK_REQUIRED_RUNTIME_VERSION}-win-x64.exe")

# Included as "base/product_facts.h" and "base/product_version.h".
set(VIDLARK_FACTS_DIR ${CMAKE_BINARY_DIR}/facts)
foreach(header product_facts.h product_version.h)
  configure_file(${facts_root}/src/base/${header}.in ${VIDLARK_FACTS_DIR}/base/${header} @ONLY)
endforeach()

# The release tools' copy: the same document with the version added. Written
# only when it changes, so that what depends on it is not made again.
string(JSON release_facts SET "${VIDLARK_FACTS_JSON}" version "\"${PROJECT_VERSION}\"")
set(VIDLARK_RELEASE_FACTS ${VIDLARK_FACTS_DIR}/product_facts.json)
file(WRITE ${VIDLARK_FACTS_DIR}/product_facts.json.new "${release_facts}\n")
file(COPY_FILE ${VIDLARK_FACTS_DIR}/product_facts.json.new ${VIDLARK_RELEASE_FACTS} ONLY_IF_DIFFERENT)
file(REMOVE ${VIDLARK_FACTS_DIR}/product_facts.json.new)
