# Debian packages with CPack (run by scripts/package): "dxfkrd" from the cli
# component, "dxfkrd-gui" from the gui component when the window program is
# built. Dependencies come from the binaries through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dxfkrd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "DXF-KRD developers")
set(CPACK_PACKAGE_CONTACT "DXF-KRD developers <dxfkrd@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/dxfkrd")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})

set(CPACK_DEBIAN_CLI_PACKAGE_NAME dxfkrd)
set(CPACK_COMPONENT_CLI_DESCRIPTION
  "converter of DXF drawings into KRD files\nThe command dxfkrd converts technical drawings in the ASCII form of the\nDrawing Exchange Format (DXF) into KRD drawing files: layers and line\ntypes, lines, points, circles, arcs, filled outlines, polylines and meshes,\ntexts, blocks and block references. It converts single drawings or whole\ndirectories, shows and edits the conversion parameters, and lists KRD\nfiles.")
set(CPACK_DEBIAN_GUI_PACKAGE_NAME dxfkrd-gui)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION graphics)
# The window needs a platform plugin of Qt to open at all; dpkg-shlibdeps
# cannot see it, as Qt loads it at run time.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS qt6-qpa-plugins)
set(CPACK_DEBIAN_GUI_PACKAGE_SUGGESTS dxfkrd)
set(CPACK_COMPONENT_GUI_DESCRIPTION
  "converter of DXF drawings into KRD files, in a window\nThe program dxfkrd-gui converts technical drawings in the ASCII form of the\nDrawing Exchange Format (DXF) into KRD drawing files, one drawing or a\nwhole directory at a time, with a dialog for the conversion parameters.\nThe command-line program is in the package dxfkrd.")

set(CPACK_COMPONENTS_ALL cli)
if(TARGET dxfkrd-gui)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
# The packages' own changelog, made by scripts/package.
if(DXFKRD_PACKAGE_CHANGELOG)
  install(FILES ${DXFKRD_PACKAGE_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dxfkrd
    RENAME changelog.gz COMPONENT cli EXCLUDE_FROM_ALL)
  if(TARGET dxfkrd-gui)
    install(FILES ${DXFKRD_PACKAGE_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dxfkrd-gui
      RENAME changelog.gz COMPONENT gui EXCLUDE_FROM_ALL)
  endif()
endif()
include(CPack)
