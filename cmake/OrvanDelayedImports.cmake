# System libraries whose functions the programs first call after their first
# window has shown are linked as delayed imports: a program loads each at the
# first call of one of its functions instead of at its start (under Wine every
# library loaded at the start delays the first window). The helper that loads
# them, from the system folder by their full path, is
# base/files/delayed_imports.cpp in zrbase: every target that links
# orvan_delayed_imports links zrbase too.
#
# Each library's delayed import library is made when the build is configured,
# from the exports of the toolchain's own import library, and made again only
# when the exports it is made from change: a library made anew at every
# configure would link every program again although nothing changed.
set(ORVAN_DELAYED_SYSTEM_LIBRARIES winmm oleaut32)

add_library(orvan_delayed_imports INTERFACE)
set(ORVAN_DELAYED_FOLDER "${CMAKE_BINARY_DIR}/delayed_imports")
file(MAKE_DIRECTORY "${ORVAN_DELAYED_FOLDER}")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # 32-bit names carry a leading underscore and their arguments' size.
  set(import_prefix "__imp__")
  set(helper "___delayLoadHelper2@8")
else()
  set(import_prefix "__imp_")
  set(helper "__delayLoadHelper2")
endif()

# Makes <folder>/lib<name>_delayed.a, the delayed imports of the functions
# (as the linker names them, without the leading underscore) of <dll>. The
# definitions it was made from are kept beside it; the same definitions again
# leave the library as it is. dlltool writes its temporary files into the
# folder it runs in, so each library is made in a folder of its own and
# renamed into place whole.
function(orvan_make_delayed_imports name dll functions)
  list(JOIN functions "\n" exports)
  set(text "LIBRARY ${dll}\nEXPORTS\n${exports}\n")
  set(definitions "${ORVAN_DELAYED_FOLDER}/${name}.def")
  set(library "${ORVAN_DELAYED_FOLDER}/lib${name}_delayed.a")
  if(EXISTS "${library}" AND EXISTS "${definitions}")
    file(READ "${definitions}" made_from)
    if(made_from STREQUAL text)
      return()
    endif()
  endif()
  set(work "${ORVAN_DELAYED_FOLDER}/${name}.work")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  file(WRITE "${work}/${name}.def" "${text}")
  set(kill_at "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at -k)
  endif()
  execute_process(COMMAND "${CMAKE_DLLTOOL}" ${kill_at} --input-def "${name}.def"
                          --dllname ${dll} --output-delaylib "lib${name}_delayed.a"
                  WORKING_DIRECTORY "${work}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dlltool could not make the delayed imports of ${dll}")
  endif()
  file(RENAME "${work}/lib${name}_delayed.a" "${library}")
  file(RENAME "${work}/${name}.def" "${definitions}")
  file(REMOVE_RECURSE "${work}")
endfunction()

foreach(name IN LISTS ORVAN_DELAYED_SYSTEM_LIBRARIES)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=lib${name}.a
                  OUTPUT_VARIABLE import_library OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND "${CMAKE_NM}" --defined-only "${import_library}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS "${import_library}")
    message(FATAL_ERROR "no import library lib${name}.a for the delayed imports")
  endif()
  string(REGEX MATCHALL " I ${import_prefix}[^\r\n]+" imports "${symbols}")
  list(TRANSFORM imports REPLACE " I ${import_prefix}" "")
  list(REMOVE_DUPLICATES imports)
  orvan_make_delayed_imports(${name} ${name}.dll "${imports}")
  target_link_libraries(orvan_delayed_imports INTERFACE
                        "${ORVAN_DELAYED_FOLDER}/lib${name}_delayed.a")
endforeach()
# Our helper, not the toolchain's (which falls back to the search path): the
# helper is asked for before any library is searched, so zrbase gives it.
target_link_options(orvan_delayed_imports INTERFACE "LINKER:-u,${helper}")
