# Where an installed program keeps its files. The program, its shell extension and the
# launcher look their files up relative to their own location by these folders, so an install
# tree can be moved as a whole.
include(GNUInstallDirs)

set(ZQ_PACKAGE_FOLDER zqhexeditor)
set(ZQ_APP_ID de.olmand.ZQHEXeditor)
set(ZQ_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${ZQ_PACKAGE_FOLDER})
set(ZQ_PRIVATE_DATADIR ${CMAKE_INSTALL_DATADIR}/${ZQ_PACKAGE_FOLDER})
set(ZQ_LAYOUT_DEFINITIONS
    ZQ_INSTALL_PREFIX="${CMAKE_INSTALL_PREFIX}"
    ZQ_INSTALL_BINDIR="${CMAKE_INSTALL_BINDIR}"
    ZQ_INSTALL_LIBDIR="${CMAKE_INSTALL_LIBDIR}"
    ZQ_INSTALL_DATADIR="${CMAKE_INSTALL_DATADIR}"
    ZQ_PACKAGE_FOLDER="${ZQ_PACKAGE_FOLDER}")
