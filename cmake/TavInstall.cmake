# What `cmake --install` puts on the system: the program and, for a build
# with the user interface, what the desktop shows of it (the entry and the
# icon in every size the repository draws).
include(GNUInstallDirs)

install(TARGETS tav RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(TAV_GUI)
  install(FILES resources/${TAV_DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES resources/tav.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 16 32 48 128)
    install(FILES resources/tav-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME tav.png)
  endforeach()
endif()
