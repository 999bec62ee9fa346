# Delay-import libraries for system DLLs. Linked instead of the ordinary
# import libraries, they leave each DLL unloaded until its first call, which
# comes after the entry point has restricted the DLL search to the system
# folder: a DLL of the same name planted beside the setup program is never
# picked up. Every system DLL but kernel32 and the C runtime goes this way, not
# just those missing from the loader's known-DLL list: a DLL loaded at start
# brings its own imports in through the program's search path, and which
# those are differs between systems (Wine's user32 imports version.dll).
find_program(VIDLARK_DLLTOOL x86_64-w64-mingw32-dlltool REQUIRED)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_delay_import_lib.py)

# Sets `out` to the delay-import libraries of the DLLs named (without ".dll").
function(vidlark_delay_import_libraries out)
  set(folder ${CMAKE_BINARY_DIR}/delay-import)
  file(MAKE_DIRECTORY ${folder})
  set(libraries)
  foreach(name IN LISTS ARGN)
    set(library ${folder}/lib${name}_delay.a)
    if(NOT EXISTS ${library} OR ${PROJECT_SOURCE_DIR}/tools/make_delay_import_lib.py IS_NEWER_THAN ${library})
      execute_process(
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/make_delay_import_lib.py
                ${CMAKE_NM} ${VIDLARK_DLLTOOL} ${CMAKE_FIND_ROOT_PATH}/lib/lib${name}.a ${name}.dll ${library}
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
    list(APPEND libraries ${library})
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()
