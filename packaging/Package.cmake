# The Debian package: scripts/package runs cpack with these settings.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qyx-control)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QYX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "front end for the QY voltage sensor on a serial port")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "QYX Control shows the live reading of a QY Sensor (RS-232, 19200 baud) in
large type with two bar gauges and two limit lamps, reads and changes the
sensor's own settings, makes it calibrate or reset, and records time-stamped
readings into a log that can be saved as a text file.

The package also holds qyxrec, which records the readings from the command
line without a window or as a systemd service (qyxrec@ttyUSB0), qysim, a
simulated sensor on a pseudo-terminal, and a udev rule that gives the
logged-in user access to the usual USB serial adapters.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link come from dpkg-shlibdeps; it cannot see what Qt loads at run
# time (the platform plugins, the SVG icon plugin) nor the font the reading is drawn in, nor
# libmosquitto1, which qyxrec loads with dlopen only for --mqtt. libudev1 is named as well, so
# that the package states it whatever dpkg-shlibdeps finds, and so are the alarms' Qt D-Bus and
# libcanberra, and Qt's own catalogues, which the window loads beside its German and Japanese
# ones.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-liberation, libqt6svg6, qt6-qpa-plugins, libudev1, libmosquitto1, libqt6dbus6, libcanberra0, qt6-translations-l10n")
include(CPack)
