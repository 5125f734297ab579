# Debian packages through CPack (cpack -G DEB in the build folder), one a component:
#   gui      zelt-gui          the program, terminal front end, desktop entry, icons, man page
#   desktop  zelt-gui-desktop  the desktop front end (Qt 6), a module zelt-gui loads
#   tools    zelt-tools        comlink-ports, zelt-sim (and every tool installed with COMPONENT tools)
#   runtime  libcomlink1       the shared library
#   dev      libcomlink-dev    headers, static library, CMake package, pkg-config file, examples
# Each package with programs or a shared library has a <package>-dbgsym (.ddeb) beside it with
# their debug symbols, found by build ID under /usr/lib/debug/.build-id.
# zelt-gui only recommends zelt-gui-desktop, so a box without a display installs no Qt.
# Configure with -DCMAKE_INSTALL_PREFIX=/usr for Debian's multiarch library folder.
set(ZELT_PACKAGE_MAINTAINER "The Zelt GUI developers <zelt-gui@example.org>")
set(ZELT_PACKAGE_VERSION ${PROJECT_VERSION})

set(ZELT_PACKAGE_gui zelt-gui)
set(ZELT_PACKAGE_desktop zelt-gui-desktop)
set(ZELT_PACKAGE_tools zelt-tools)
set(ZELT_PACKAGE_runtime libcomlink1)
set(ZELT_PACKAGE_dev libcomlink-dev)
set(ZELT_PACKAGE_COMPONENTS gui tools runtime dev)
if(TARGET zelt-gui-desktop)
    list(APPEND ZELT_PACKAGE_COMPONENTS desktop)
endif()

# Every package carries its copyright and changelog in share/doc/<package>.
configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/changelog.in
               ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
set(ZELT_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/package/changelog.gz)
add_custom_command(
    OUTPUT ${ZELT_CHANGELOG_GZ}
    COMMAND sh -c "${ZELT_GZIP} -9n < changelog > changelog.gz"
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/package
    DEPENDS ${PROJECT_BINARY_DIR}/package/changelog
    VERBATIM)
add_custom_target(zelt_package_changelog ALL DEPENDS ${ZELT_CHANGELOG_GZ})
foreach(component IN LISTS ZELT_PACKAGE_COMPONENTS)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/deb/copyright ${ZELT_CHANGELOG_GZ}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${ZELT_PACKAGE_${component}}
            COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME zelt-gui)
set(CPACK_PACKAGE_VENDOR "The Zelt GUI developers")
set(CPACK_PACKAGE_CONTACT ${ZELT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${ZELT_PACKAGE_VERSION})
# Each component carries its own description, synopsis first: no summary of the whole set.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# CPack strips what it installs itself, after moving the debug symbols to the -dbgsym package
# (CPACK_STRIP_FILES would strip them first, and leave nothing to move).
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# CPack 3.25 writes the -dbgsym packages' md5sums with its own staging paths and no copyright:
# a post-build script rebuilds them as Debian expects.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/deb/dbgsym.cmake)
set(CPACK_ZELT_DBGSYM_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/deb/dbgsym.sh)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# comlink.pc with prefix=/usr (cmake/ComlinkInstall.cmake).
set(CPACK_CUSTOM_INSTALL_VARIABLES COMLINK_PC_FOR_PACKAGE=ON)
set(CPACK_COMPONENTS_ALL ${ZELT_PACKAGE_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${ZELT_PACKAGE_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZELT_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(version_exact "(= ${ZELT_PACKAGE_VERSION})")
set(dialout "Opening a serial port needs membership of the group dialout:\nsudo usermod -aG dialout $USER, then log out and in.")

foreach(component IN LISTS ZELT_PACKAGE_COMPONENTS)
    string(TOUPPER ${component} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${ZELT_PACKAGE_${component}})
    set(CPACK_DEBIAN_${upper}_FILE_NAME DEB-DEFAULT)
endforeach()

set(CPACK_DEBIAN_GUI_DESCRIPTION
"Korvex-Zelt temperature probe console
Zelt GUI talks to a Korvex-Zelt temperature probe on a serial (COM) port:
it opens the port, identifies the probe and shows its readings in degrees
Fahrenheit or as the probe's own text. It runs in a terminal (over SSH too)
and, with zelt-gui-desktop installed, in a window on the desktop.

${dialout}")
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS ${ZELT_PACKAGE_desktop})
set(CPACK_DEBIAN_GUI_PACKAGE_SUGGESTS ${ZELT_PACKAGE_tools})

set(CPACK_DEBIAN_DESKTOP_DESCRIPTION
"Korvex-Zelt temperature probe console - desktop front end
The desktop front end of Zelt GUI on Qt 6, loaded by zelt-gui when a display
can be reached. Without it zelt-gui runs in the terminal.

${dialout}")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "${ZELT_PACKAGE_gui} ${version_exact}, fonts-liberation2")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "fonts-wine")

set(CPACK_DEBIAN_TOOLS_DESCRIPTION
"serial port tools for COMLINK programs and Zelt GUI
comlink-ports lists the serial devices, maps them as COM ports and says why
a port cannot be opened; zelt-sim simulates a Korvex-Zelt probe on a
pseudo-terminal, for trying programs without the probe; zelt-read reads the
probe for logs, plots and Prometheus, also as the service zelt-read@N
(COM N), with alert rules in /usr/share/zelt-tools/prometheus.

${dialout}")
# The user of zelt-read@.service, made by postinst.
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/systemd/postinst ${PROJECT_SOURCE_DIR}/packaging/systemd/postrm)

set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"COMLINK serial link library
COMLINK opens serial ports by COM number (COM5) on Linux ttys and USB
adapters, with timed reads, line settings, handshake modes and a virtual
device for testing without hardware.

${dialout}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# The loader's cache is refreshed by libc's ldconfig trigger (CPack's own scripts also call
# ldconfig, which lintian warns about).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/deb/libcomlink1/triggers)

set(CPACK_DEBIAN_DEV_DESCRIPTION
"COMLINK serial link library - development files
Headers (include/comlink), the static library, the CMake package COMLINK,
the pkg-config file comlink.pc and examples for the COMLINK serial link
library.

${dialout}")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${ZELT_PACKAGE_runtime} ${version_exact}")

include(CPack)

find_program(ZELT_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(ZELT_LINTIAN lintian)
set(packages)
foreach(component IN LISTS ZELT_PACKAGE_COMPONENTS)
    list(APPEND packages ${ZELT_PACKAGE_${component}})
endforeach()
list(JOIN packages ", " packages)
if(NOT ZELT_DPKG_SHLIBDEPS)
    zelt_summary(packaging "${packages}: needs dpkg-dev (sudo apt-get install dpkg-dev)")
elseif(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    zelt_summary(packaging "${packages} (cpack -G DEB); libraries in /usr/${CMAKE_INSTALL_LIBDIR}: configure with -DCMAKE_INSTALL_PREFIX=/usr for the multiarch folder")
else()
    zelt_summary(packaging "${packages} (cpack -G DEB)")
endif()
