# A Debian package of everything `cmake --install` puts in place: cpack --config
# build/CPackConfig.cmake (from the build folder: cd build && cpack -G DEB).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sceneporter)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_VENDOR Quillmere)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Animated desktop wallpaper player")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Sceneporter plays an animated scene as the desktop background, behind your
windows: pictures seen through rippling water, a lake reflection, an
underwater look, flames or a glass ball, with fish, birds, rain, bubbles,
grass, butterflies, a clock, shader effects and looping music.
.
It is controlled from a tray icon and a settings dialog, shows the icons of
the desktop folder over the scene, lays the scene out on every monitor and
pauses while nothing of it can be seen. Example scenes and scenetool, which
looks into and authors scene documents, come with it.")
set(CPACK_PACKAGE_CONTACT "${SCENEPORTER_MAINTAINER}")
# Users get small binaries; debug information stays in the build tree.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
# The libraries the programs link, found by dpkg-shlibdeps; the GL driver and the sound output
# are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libgl1-mesa-dri, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
