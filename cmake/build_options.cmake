# The compile and link settings of the project's own targets. Each target
# takes them by linking vidlark_build_options, so that what is built beside
# the project (GoogleTest) keeps its own settings.
option(VIDLARK_WARNINGS_AS_ERRORS "Fail the build of the shipped code on any compiler warning (the ci preset turns it on)" OFF)

add_library(vidlark_build_options INTERFACE)
target_compile_definitions(vidlark_build_options INTERFACE
  UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# The folders are mapped away so that no image names the place it was built
# in: the same commit built anywhere gives the same bytes.
target_compile_options(vidlark_build_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -ffunction-sections -fdata-sections
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.>)
# The linker writes the time of the link into every image, and with it the
# image's checksum: two builds of one commit would differ in those bytes.
target_link_options(vidlark_build_options INTERFACE -Wl,--no-insert-timestamp)

# Warnings as errors for the code that ships (the setup program and the
# application), given to each of its targets alone: the tests link the
# core library and keep warnings as warnings.
function(vidlark_warnings_as_errors)
  if(VIDLARK_WARNINGS_AS_ERRORS)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
    endforeach()
  endif()
endfunction()
