# Installing and packaging. `cmake --install` puts the program in bin/, the manual page in
# share/man/man1/, and the copyright, changelog, the JSON's description and schema and the
# examples in share/doc/tolvane/;
# `cpack -G DEB` makes tolvane_<version>-<release>_<arch>.deb of the same files.
include(GNUInstallDirs)

set(TOLVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tolvane)
set(TOLVANE_PACKAGING_BINARY_DIR ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${TOLVANE_PACKAGING_BINARY_DIR})

# Debian wants manual pages and changelogs compressed by gzip -9n: no name and no time in
# the header, so the same text always gives the same bytes.
find_program(TOLVANE_GZIP gzip)
tolvane_require(TOLVANE_GZIP "gzip" gzip)
function(tolvane_gzip source name)
  set(copy ${TOLVANE_PACKAGING_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${TOLVANE_GZIP} -9nf ${copy}
    DEPENDS ${source}
    VERBATIM)
endfunction()
tolvane_gzip(${PROJECT_SOURCE_DIR}/man/tolvane.1 tolvane.1)
tolvane_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog changelog.Debian)
add_custom_target(tolvane_compressed_docs ALL DEPENDS
  ${TOLVANE_PACKAGING_BINARY_DIR}/tolvane.1.gz
  ${TOLVANE_PACKAGING_BINARY_DIR}/changelog.Debian.gz)

# The copyright file in Debian's format, made from LICENSE: the holder from its copyright
# line, and its text from the permission notice on, each line indented by one blank and
# each empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE tolvane_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" tolvane_copyright_line "${tolvane_license}")
set(TOLVANE_COPYRIGHT ${CMAKE_MATCH_1})
string(FIND "${tolvane_license}" "Permission is hereby granted" tolvane_notice_start)
string(SUBSTRING "${tolvane_license}" ${tolvane_notice_start} -1 tolvane_notice)
string(STRIP "${tolvane_notice}" tolvane_notice)
string(REPLACE "\n\n" "\n.\n" tolvane_notice "${tolvane_notice}")
string(REPLACE "\n" "\n " tolvane_notice "${tolvane_notice}")
set(TOLVANE_LICENSE_TEXT " ${tolvane_notice}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in
  ${TOLVANE_PACKAGING_BINARY_DIR}/copyright @ONLY)

# Directories made on the way are 0755 whatever the umask, as a package wants them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS tolvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TOLVANE_PACKAGING_BINARY_DIR}/tolvane.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
  ${TOLVANE_PACKAGING_BINARY_DIR}/copyright
  ${TOLVANE_PACKAGING_BINARY_DIR}/changelog.Debian.gz
  ${PROJECT_SOURCE_DIR}/docs/json.md
  ${PROJECT_SOURCE_DIR}/docs/tolvane-queue.schema.json
  DESTINATION ${TOLVANE_DOC_DIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/examples/demo/TOLVANE.CFG
  ${PROJECT_SOURCE_DIR}/examples/systemd/tolvane.service
  ${PROJECT_SOURCE_DIR}/examples/systemd/tolvane.timer
  ${PROJECT_SOURCE_DIR}/examples/cron/tolvane.crontab
  DESTINATION ${TOLVANE_DOC_DIR}/examples)
# Only the package carries its lintian overrides (CPACK_INSTALL_CMAKE_PROJECTS below).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME tolvane
  COMPONENT deb EXCLUDE_FROM_ALL)

# The Debian package. Its release number is the one of the newest entry of
# packaging/changelog, whose version must be the project's.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog tolvane_changelog_head LIMIT_COUNT 1)
if(NOT tolvane_changelog_head MATCHES "^tolvane \\(([^)-]+)-([^)]+)\\)")
  message(FATAL_ERROR "packaging/changelog: the first line is not \"tolvane (<version>-<release>) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(WARNING "packaging/changelog is for version ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})

set(TOLVANE_MAINTAINER "The Tolvane developers <tolvane@tolvane.invalid>"
  CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
set(CPACK_PACKAGE_NAME tolvane)
set(CPACK_PACKAGE_VENDOR "The Tolvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TOLVANE_MAINTAINER})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "outbound queue bulletins for D'Bridge FidoNet systems")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tolvane reports what is waiting in the outbound queue of a FidoNet system
that runs the D'Bridge mailer. It reads its configuration file, lists the
mailer's Xmail and netmail packet outbound directories, decodes each queued
file's name into the destination's address and flavour, merges the files of
each destination, and writes two bulletins for the BBS: Tolvane.Asc (code
page 437 text) and Tolvane.Ans (ANSI colour).
.
It is run by hand, from a batch script, from cron or from the systemd timer
whose example it ships.")
set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${PROJECT_BINARY_DIR};tolvane;ALL;/"
  "${PROJECT_BINARY_DIR};tolvane;deb;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TOLVANE_MAINTAINER})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
# A static program needs no shared library; one linked with shared libraries gets its
# dependencies from dpkg-shlibdeps (dpkg-dev).
get_directory_property(tolvane_static DIRECTORY src DEFINITION TOLVANE_LINK_STATIC)
if(NOT tolvane_static)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
