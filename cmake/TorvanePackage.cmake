# The Debian package of the two programs and their desktop files. In a configured build folder
# (the release preset's: build/release), `cpack -G DEB` writes torvane_<version>_<arch>.deb
# there. Its dependencies are not written here, but for SDL: dpkg-shlibdeps computes them from
# the libraries the programs are linked to.
set(TORVANE_PACKAGE_MAINTAINER "${TORVANE_COPYRIGHT_HOLDER} <maintainers@torvane.invalid>"
    CACHE STRING "The Maintainer field of the Debian package: a name and <e-mail address>")

set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR "${TORVANE_COPYRIGHT_HOLDER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines as `apt show` prints them; an empty line starts a new paragraph.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Torvane is one desktop window through which an operator watches a small\n"
    "two-motor robot (battery voltage, motor speeds) and commands it (motor\n"
    "set-points, channel/value frames, raw text) over a serial port and UDP at\n"
    "the same time. It shows each link's health, warns of a low battery and\n"
    "stops the motors from any control with the Escape key.\n"
    "\n"
    "The package also holds torvane-robot, a simulated robot to try the console\n"
    "without hardware.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_CONTACT "${TORVANE_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL is loaded when the gamepad starts rather than linked, so dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
