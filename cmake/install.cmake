# Installation (cmake --install, with the prefix and DESTDIR honoured), in two
# components that the Debian packages follow: "cli" (dxfkrd, its manual page
# and completions, the documentation) and "gui" (dxfkrd-gui with its manual
# page, desktop entry, icon and AppStream metainfo), so that a machine
# without a desktop needs no Qt. Included at the end of CMakeLists.txt, when
# every program target is known.
include(GNUInstallDirs)

set(DXFKRD_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/dxfkrd)
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(DXFKRD_ZSH_DEFAULT_DIR ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
else()
  set(DXFKRD_ZSH_DEFAULT_DIR ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
endif()
set(DXFKRD_ZSH_COMPLETION_DIR ${DXFKRD_ZSH_DEFAULT_DIR} CACHE STRING
  "Where the zsh completion goes, relative to the prefix")
set(DXFKRD_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions CACHE STRING
  "Where the bash completion goes, relative to the prefix")

install(TARGETS dxfkrd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
# The preview module, which dxfkrd opens from <bindir>/../<libdir>/dxfkrd.
install(TARGETS dxfkrd_preview_module LIBRARY DESTINATION ${DXFKRD_PREVIEW_MODULE_DIR} COMPONENT cli)
install(FILES ${DXFKRD_MAN_DIR}/dxfkrd.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${DXFKRD_COMPLETION_DIR}/bash/dxfkrd DESTINATION ${DXFKRD_BASH_COMPLETION_DIR} COMPONENT cli)
install(FILES ${DXFKRD_COMPLETION_DIR}/zsh/_dxfkrd DESTINATION ${DXFKRD_ZSH_COMPLETION_DIR} COMPONENT cli)
# The licence (MIT, COPYING) in the machine-readable form and under the
# name that Debian's packages give it.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${DXFKRD_DOC_DIR} COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright DESTINATION ${DXFKRD_DOC_DIR} COMPONENT cli)

if(TARGET dxfkrd-gui)
  install(TARGETS dxfkrd-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
  install(FILES ${DXFKRD_MAN_DIR}/dxfkrd-gui.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/dxfkrd.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/dxfkrd.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/dxfkrd.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT gui)
  # Each Debian package carries its own copyright file.
  install(FILES ${PROJECT_SOURCE_DIR}/resources/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dxfkrd-gui COMPONENT gui)
endif()
