# `cpack -G DEB` makes pictrove_<version>_<arch>.deb of what `cmake --install` installs. The
# libraries it links come from dpkg-shlibdeps; the Qt platform plugins and the Japanese font
# are loaded at run time, so they are named here.
set(CPACK_PACKAGE_NAME pictrove)
set(CPACK_PACKAGE_VENDOR "Pictrove")
set(CPACK_PACKAGE_CONTACT "Pictrove developers <pictrove@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "finds the icons and cursors inside files and saves them")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
 Pictrove finds the icons and cursors stored inside executables, DLLs, icon and
 cursor files and any other file, and saves them as .ICO/.CUR files, icon
 libraries, a resource-only DLL, or BMP, GIF and PNG pictures. It comes as a
 desktop program (pictrove) and a command line (pictrove-cli), with a
 thumbnailer (pictrove-thumbnailer) that shows programs' icons in file managers,
 and as a C library (libpictrove) with a Python package for other programs.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpictrove.so.0: a shlibs file and the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
if(PICTROVE_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
