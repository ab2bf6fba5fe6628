# The Debian package: what `cmake --install` installs, under /usr (./dev package).
# Its dependencies are the libraries dpkg-shlibdeps finds in the binaries plus what
# the program loads at run time, worked out when the package is made
# (runtime_depends.cmake).
find_program(DPKG dpkg)
if(NOT DPKG)
  return()
endif()
execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE ABRINAK_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME abrinak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Abrinak)
set(CPACK_PACKAGE_CONTACT "${ABRINAK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_FILE_NAME abrinak_${PROJECT_VERSION}_${ABRINAK_DEB_ARCH})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip.cmake)
set(CPACK_THREADS 0)
set(CPACK_DEBIAN_PACKAGE_NAME abrinak)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ABRINAK_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ABRINAK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ABRINAK_WEBSITE}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The summary; the long description after it (CPack indents it for the control file).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the Abrinak cloud drive")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Abrinak puts your cloud drive on the desktop, in Persian and right to left:
browse your folders, upload and download through one queue that survives
restarts, keep files offline, share them with people and by public links,
and preview pictures, PDF documents, video, audio and text.
.
File managers offer Upload to Abrinak in their menus (Dolphin, Nautilus,
Thunar); the whole drive can be a folder of the computer (FUSE); abrinak-cli
is the drive from a terminal.")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    # The desktop's own file chooser (through the XDG desktop portal).
    "qt6-xdgdesktopportal-platformtheme, "
    # Wayland sessions natively; without it the program runs through XWayland.
    "qt6-wayland, "
    # Qt's own texts (standard dialogs) in Persian.
    "qt6-translations-l10n, "
    # Opening files and addresses where the desktop has no portal.
    "xdg-utils, "
    # WebP pictures (thumbnails and previews); Qt reads PNG, JPEG, GIF and BMP itself.
    "qt6-image-formats-plugins")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
# "Upload to Abrinak" in Nautilus runs through its Python extensions.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-nautilus")
# The run-time pieces are worked out by cpack, from the build machine's packages.
set(ABRINAK_QML_SOURCES ${PROJECT_SOURCE_DIR}/app)
set(ABRINAK_QML_ROOT ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_QML})
configure_file(${CMAKE_CURRENT_LIST_DIR}/runtime_depends.cmake.in ${CMAKE_BINARY_DIR}/CPackRuntimeDepends.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackRuntimeDepends.cmake)
include(CPack)
