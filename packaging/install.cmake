# What `cmake --install` puts under the prefix, and the Debian package CPack
# makes of it. The programs go to bin/, the program folder's files (what
# the build puts beside the programs in bin/) to share/lyv/: the programs
# look for that folder at bin/../share/lyv, so these two stay fixed whatever
# GNUInstallDirs would say, and the installed tree can be moved as a whole.
set(LYV_INSTALL_PROGRAM_FOLDER share/lyv)

install(TARGETS lyv modescan setup lyvdump RUNTIME DESTINATION bin)
foreach(deliveredFile IN LISTS LYV_DELIVERED_FILES)
  file(RELATIVE_PATH deliveredName ${CMAKE_BINARY_DIR}/bin ${deliveredFile})
  get_filename_component(deliveredFolder ${deliveredName} DIRECTORY)
  install(FILES ${deliveredFile} DESTINATION ${LYV_INSTALL_PROGRAM_FOLDER}/${deliveredFolder})
endforeach()

file(GLOB LYV_MANUAL_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/man/*.1)
install(FILES ${LYV_MANUAL_PAGES} DESTINATION share/man/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lyv.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/lyv.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(iconSize IN ITEMS 16 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/lyv-${iconSize}.png
          DESTINATION share/icons/hicolor/${iconSize}x${iconSize}/apps RENAME lyv.png)
endforeach()

# The copyright file: ours, then the font notice the card's and the
# interface's fonts come with.
file(READ ${CMAKE_SOURCE_DIR}/packaging/copyright LYV_COPYRIGHT_HEAD)
file(READ ${CMAKE_SOURCE_DIR}/data/FONTS LYV_FONT_NOTICE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_SOURCE_DIR}/data/FONTS)
file(WRITE ${CMAKE_BINARY_DIR}/packaging/copyright "${LYV_COPYRIGHT_HEAD}\n${LYV_FONT_NOTICE}")
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright DESTINATION share/doc/lyv)

# cpack -G DEB in a release build. The version is the programs' own, read
# from platform/version.h ("1.6c", a valid Debian version). SDL is loaded at run time, so no
# library scan finds it: the window host's runtime is named here; the rest
# (the C library; the C++ runtime is linked in) comes from dpkg-shlibdeps
# when it is installed.
set(CPACK_PACKAGE_NAME lyv)
file(STRINGS ${CMAKE_SOURCE_DIR}/platform/version.h LYV_VERSION_LINE REGEX "kProductVersion = ")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" LYV_VERSION "${LYV_VERSION_LINE}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/version.h)
set(CPACK_PACKAGE_VERSION ${LYV_VERSION})
set(CPACK_PACKAGE_VENDOR "The LYV developers")
set(CPACK_PACKAGE_CONTACT "The LYV developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast image viewer with a DOS look, on a virtual PC of its own")
set(CPACK_PACKAGE_DESCRIPTION
    "LYV/386 shows JPEG, PNG, GIF, BMP, PCX, Targa, IFF, PNM and PhotoCD images\n"
    "in the video modes of a virtual Super-VGA card, from the command line in\n"
    "batch mode or from its directory screen. MODESCAN writes the card's video\n"
    "configuration, setup installs a prepared one, lyvdump decodes an image\n"
    "through the viewer's own path into a PPM file.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0")
find_program(LYV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(LYV_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, libc6")
endif()
include(CPack)
