# What `cmake --install` and the package put on the system: the program, its
# manual page and, for a build with the user interface, what the desktop
# shows of it (the entry, the AppStream file and the icon in every size the
# repository draws).
include(GNUInstallDirs)

install(TARGETS tav RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TAV_GUI)
  install(TARGETS tav_window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tav)
endif()

# The format definitions Tav ships, found by the structure view in
# share/tav/formats beside the user's own.
install(DIRECTORY resources/formats/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tav/formats FILES_MATCHING PATTERN "*.ksy")

# Installed compressed, as man expects it on Debian; gzip -n leaves the time
# out, so the same page gives the same bytes.
set(TAV_MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/tav.1.gz)
add_custom_command(
  OUTPUT ${TAV_MANUAL_PAGE}
  COMMAND sh -c "gzip -9 -n -c \"$1\" >\"$2\"" sh ${CMAKE_CURRENT_SOURCE_DIR}/resources/tav.1 ${TAV_MANUAL_PAGE}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/tav.1
  VERBATIM)
add_custom_target(tav_manual_page ALL DEPENDS ${TAV_MANUAL_PAGE})
install(FILES ${TAV_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TAV_GUI)
  install(FILES resources/${TAV_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES resources/${TAV_DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES resources/tav.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 32 48 128)
    install(FILES resources/tav-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME tav.png)
  endforeach()
endif()
