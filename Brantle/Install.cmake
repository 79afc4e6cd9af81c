# Installs the application under CMAKE_INSTALL_PREFIX: the executable, its desktop entry (naming the installed
# forwarder `brantle` by its full path), its icon and the resource folders it reads at run time. Included from
# Brantle/CMakeLists.txt after the `brantle-app` target; BrantleForward/ installs `brantle` into the same folder,
# where each program finds the other.
include(GNUInstallDirs)

install(TARGETS brantle-app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(brantle_desktop_id com.gantrix.Brantle)
file(READ ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.desktop brantle_entry)
string(REPLACE "Exec=brantle" "Exec=${CMAKE_INSTALL_FULL_BINDIR}/brantle" brantle_entry "${brantle_entry}")
string(REPLACE "TryExec=brantle" "TryExec=${CMAKE_INSTALL_FULL_BINDIR}/brantle" brantle_entry "${brantle_entry}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${brantle_desktop_id}.desktop "${brantle_entry}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.desktop)

install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${brantle_desktop_id}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# the application's own resource folder, where it finds its icon when the icon theme does not
install(FILES ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/brantle)
# the libraries' texts, which an installed program finds in <prefix>/share/brantle/<library>
foreach(library GantrixKit BrantleCore)
    install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/../${library}/Resources/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/brantle/${library})
endforeach()

# GIO sees an applications folder's MimeType lines only through its cache
install(CODE "
    find_program(BRANTLE_UPDATE_DESKTOP_DATABASE update-desktop-database)
    if(BRANTLE_UPDATE_DESKTOP_DATABASE)
        execute_process(COMMAND \${BRANTLE_UPDATE_DESKTOP_DATABASE} -q
            \"\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_DATADIR}/applications\")
    endif()
")
