# The Debian package (./make.sh package). The shared-library dependencies are computed by
# dpkg-shlibdeps; the ones no ELF file names are listed here: Qt's platform plugins (without
# them no window opens), Qt's German translations for the standard dialogs, and, with the help
# viewer, the SQLite driver that Qt's help engine reads its collection with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zqhexeditor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Olmand)
set(ZQ_PACKAGE_MAINTAINER "ZQ HEXEditor <zqhexeditor@localhost>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${ZQ_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Hex-Editor mit deutscher Oberfläche")
set(CPACK_PACKAGE_DESCRIPTION
    "ZQ HEXEditor zeigt den Inhalt beliebiger Dateien als Hexadezimalzahlen und als Zeichen\n"
    "und lässt jedes Byte und Halbbyte ändern, einfügen und löschen: mit Rückgängig,\n"
    "Suchen und Ersetzen, Lesezeichen, Zwischenablage, Drucken und Sicherungskopien.\n"
    "Ein Eintrag im Kontextmenü der Dateimanager öffnet markierte Dateien.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(_zq_depends qt6-qpa-plugins qt6-translations-l10n)
if(TARGET Qt6::Help)
  list(APPEND _zq_depends libqt6sql6-sqlite)
endif()
list(JOIN _zq_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
