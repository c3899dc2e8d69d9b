# A Debian package of what `cmake --install` puts in place: `cpack -G DEB` in the build folder.
# Its dependencies are read from the libraries the program links (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_PACKAGE_NAME harvexa)
set(CPACK_PACKAGE_VENDOR Harvexa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines as the control file keeps them (under 80 characters).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "A small browser that captures the result pages of the US Yellow Pages"
    "directory: every listing (name, phone, street, ZIP code, city, state, web"
    "site, listing page, e-mail, categories) becomes one line, following the"
    "Next link to the last page. The results can be de-duplicated, edited in a"
    "grid and saved as CSV or as an Excel workbook. The same capture runs"
    "without a window from the command line:"
    "harvexa --capture URL --output FILE.")
set(CPACK_PACKAGE_CONTACT "Harvexa maintainers <maintainers@harvexa.example>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY harvexa)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
