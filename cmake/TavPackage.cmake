# `cpack -G DEB` in a build folder makes tav_VERSION-1_ARCH.deb of what
# cmake/TavInstall.cmake installs, under /usr. dpkg-shlibdeps reads the
# program's libraries and states the packages that hold them (libqt6widgets6,
# libqt6network6, libc6, ...) as its dependencies.

# A placeholder: a package given to others names a reachable address
# (-DTAV_PACKAGE_MAINTAINER="Name <mail>").
set(TAV_PACKAGE_MAINTAINER "Tav maintainers <tav@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tav)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-pane hex editor and process-memory patcher")
set(CPACK_PACKAGE_DESCRIPTION
    "Tav shows a file or a live process in each of two panes, the bytes as hex
and as characters. Every edit is a patch laid over the source: nothing
touches the file or the process until a patched copy of the file is saved
or the patches are written into the process. It searches, finds the bytes
where the two panes differ, reads typed values in an inspector, keeps crash
journals, reads and writes IPS patch files, and scripts every command
without a display in its batch mode.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The folders the package shares with the system are root's, mode 0755.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
