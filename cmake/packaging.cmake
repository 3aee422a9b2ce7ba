# Install layout and the Debian package. Configure with -DCMAKE_INSTALL_PREFIX=/usr for a
# package (tools/dev.sh package does), so the sudoers drop-in lands in /etc/sudoers.d; stage an
# install with DESTDIR, since that one path is absolute.
include(GNUInstallDirs)

install(TARGETS tonvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tonvik.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tonvik.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/pictures)
  # Where the README looks for them.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/pictures DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
    FILES_MATCHING PATTERN "*.png")
endif()
# The fonts are compiled in; their licences and where they come from go beside the docs.
file(GLOB TONVIK_FONT_LICENCES ${PROJECT_SOURCE_DIR}/resources/fonts/LICENSE-*.txt)
install(FILES ${TONVIK_FONT_LICENCES} ${PROJECT_SOURCE_DIR}/resources/fonts/README.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/fonts)

# Kiosk start: the unit is installed but not enabled, the drop-in only names the kiosk user.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tonvik.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tonvik.sudoers
  DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/sudoers.d RENAME tonvik
  PERMISSIONS OWNER_READ GROUP_READ)

if(TONVIK_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TONVIK_DEBIAN_ARCH})
else()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tonvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tonvik developers <tonvik@mondrake.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Internet radio, music player, split-flap clock and alarm")
set(CPACK_PACKAGE_DESCRIPTION
  "Tonvik plays internet radio streams, MP3s from a songs folder and MP3/WAV from USB sticks,\n\
shows a live spectrum, and wakes its owner with the current station. It runs full-screen on a\n\
Raspberry Pi with an 800 x 440 touch display and two rotary encoders read through the pigpio\n\
daemon, or on a desktop with on-screen dials.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Debian's runtime packages (CI checks that every library the program links is among them): Qt 5
# as far as the program loads it (not Qt Bluetooth: the window opens no Bluetooth page), its
# GStreamer media back end with the decoders for MP3, WAV and HTTP streams (good) and AAC (libav),
# GStreamer itself (started by name before the media player), the pigpio client, the mixer for
# the volume, sudo for halt and reboot, adduser for the kiosk user.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libqt5core5a (>= 5.15), libqt5gui5 (>= 5.15), \
libqt5widgets5 (>= 5.15), libqt5network5 (>= 5.15), libqt5multimedia5 (>= 5.15), \
libqt5multimedia5-plugins (>= 5.15), libgstreamer1.0-0, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, \
gstreamer1.0-libav, libpigpiod-if2-1, alsa-utils, sudo, adduser")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pigpiod")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
