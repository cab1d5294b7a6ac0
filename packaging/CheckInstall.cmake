# Installs the build into a fresh prefix and checks that every file lands where the program
# and the desktop look for it.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(expected
  bin/corvane
  share/corvane/ReadMeRus.txt
  share/corvane/ReadMeEng.txt
  share/applications/corvane.desktop
  share/icons/hicolor/scalable/apps/corvane.svg
  share/man/man1/corvane.1
  share/metainfo/org.corvane.Corvane.metainfo.xml)
foreach(path IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()

file(STRINGS ${PREFIX}/share/applications/corvane.desktop entry ENCODING UTF-8)
foreach(line "Name=Corvane" "Exec=corvane %f" "Icon=corvane" "Categories=AudioVideo;Audio;"
             "MimeType=inode/directory;")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "corvane.desktop lacks ${line}")
  endif()
endforeach()

if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${PREFIX}/share/applications/corvane.desktop
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate: ${out}")
  endif()
endif()

if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate --no-net
                          ${PREFIX}/share/metainfo/org.corvane.Corvane.metainfo.xml
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${out}")
  endif()
endif()

# The man page formats without a warning (an unknown request, a line that does not fit).
if(MAN)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                          ${MAN} --warnings -l ${PREFIX}/share/man/man1/corvane.1
                  RESULT_VARIABLE result OUTPUT_VARIABLE page ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT page MATCHES "EXIT STATUS")
    message(FATAL_ERROR "man -l corvane.1: ${result} ${warnings}")
  endif()
endif()

# The read-me files are UTF-8 text, as the desktop's text viewer reads them.
file(STRINGS ${PREFIX}/share/corvane/ReadMeRus.txt russian ENCODING UTF-8 REGEX "Обработать")
if(NOT russian)
  message(FATAL_ERROR "ReadMeRus.txt holds no UTF-8 Russian text")
endif()
file(REMOVE_RECURSE ${PREFIX})
