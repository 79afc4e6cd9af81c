# Installs the application under CMAKE_INSTALL_PREFIX: the executable, its desktop entry (naming the installed
# forwarder `brantle` by its full path), its icon and the resource folders it reads at run time. Included from
# Brantle/CMakeLists.txt after the `brantle-app` target; BrantleForward/ installs `brantle` into the same folder,
# where each program finds the other.
include(GNUInstallDirs)

install(TARGETS brantle-app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(brantle_desktop_id com.gantrix.Brantle)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.desktop)

# The entry names the forwarder where this install really puts it: the prefix is the one `--prefix` gives at install
# time, not the configure-time one (GIO hides an entry whose TryExec is missing). DESTDIR stays out of the path, as
# the program runs from the prefix once staged files are in place, but not out of where the entry is written. The
# entry is written straight to its destination: the build folder may be one the installing user cannot write.
install(CODE "
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_BINDIR}\")
        set(brantle_bindir \"${CMAKE_INSTALL_BINDIR}\")
    else()
        set(brantle_bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    endif()
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_DATADIR}\")
        set(brantle_datadir \"${CMAKE_INSTALL_DATADIR}\")
    else()
        set(brantle_datadir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
    endif()
    file(READ \"${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.desktop\" brantle_entry)
    foreach(key Exec TryExec)
        string(REPLACE \"\\n\${key}=brantle\" \"\\n\${key}=\${brantle_bindir}/brantle\" brantle_entry \"\${brantle_entry}\")
    endforeach()
    set(brantle_target \"\$ENV{DESTDIR}\${brantle_datadir}/applications/${brantle_desktop_id}.desktop\")
    message(STATUS \"Installing: \${brantle_target}\")
    file(WRITE \"\${brantle_target}\" \"\${brantle_entry}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${brantle_target}\")
")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# the tray glyphs by their symbolic names, which D-Bus tray hosts recolour to suit their panel
install(FILES
    ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.Tray-symbolic.svg
    ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.Tray.Paused-symbolic.svg
    ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.Tray.Attention-symbolic.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# the application's own resource folder, where it finds its icon when the icon theme does not
install(FILES ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/brantle)
# the browser extension the extras tab copies out for the user, found as <prefix>/share/brantle/Brantle/BrowserExtension
install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/Resources/BrowserExtension
    DESTINATION ${CMAKE_INSTALL_DATADIR}/brantle/Brantle)
# the libraries' texts, which an installed program finds in <prefix>/share/brantle/<library>
foreach(library GantrixKit BrantleCore)
    install(DIRECTORY ${CMAKE_CURRENT_LIST_DIR}/../${library}/Resources/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/brantle/${library})
endforeach()

# GIO sees an applications folder's MimeType lines only through its cache. A staged install (DESTDIR) leaves it to
# the package's own trigger: the cache covers every entry of the system's folder, so no package may ship it.
install(CODE "
    find_program(BRANTLE_UPDATE_DESKTOP_DATABASE update-desktop-database)
    if(BRANTLE_UPDATE_DESKTOP_DATABASE AND \"\$ENV{DESTDIR}\" STREQUAL \"\")
        execute_process(COMMAND \${BRANTLE_UPDATE_DESKTOP_DATABASE} -q \"\${brantle_datadir}/applications\")
    endif()
")

# the entry itself, compiled into the application: a build that was never installed writes the user's own copy
# (naming the forwarder beside it) when asked to become the default browser
brantle_embed_text(BrantleApp ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.desktop brantleDesktopEntry)
# the icon, compiled in as well: windows show it where no icon theme has it (a build tree, a bare session)
brantle_embed_text(BrantleApp ${CMAKE_CURRENT_LIST_DIR}/Resources/${brantle_desktop_id}.svg brantleIconSvg)
