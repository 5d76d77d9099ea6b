# The Debian package, made by CPack from the install rules: cpack -G DEB in a build tree
# (scripts/package.sh does it all). One package holds both programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quibor-spa-editor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUIBOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for the textures of Nintendo DS particle archives")
set(CPACK_PACKAGE_DESCRIPTION
    "Quibor Spa Editor opens the .spa particle archives of Nintendo DS games,
lists their textures and shows each one zoomed beside its palette. Palette
colours can be changed one by one, textures exported as PNG images and PNG
images imported back, with a palette taken from the image or the one the
texture had. Archives inside NARC files are edited where they live. No byte
outside the texel and palette areas ever changes.

The package holds the window, quibor-spa-editor, and quibor-spa, which runs
the same commands without a window on many archives at once.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quibor-spa-editor_<version>_<architecture>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUIBOR_HOMEPAGE}")
# Dependencies from the libraries the programs load (dpkg-shlibdeps); Qt's platform plugins
# come with libqt6gui6.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian wants manual pages and the changelog compressed; a plain cmake --install keeps them as
# they are.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_docs.cmake)
include(CPack)
