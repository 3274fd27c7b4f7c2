# The Debian package (QUORVIN_DEBIAN_PACKAGE, which scripts/package.sh turns
# on): the files `cmake --install` lays out, with the man pages compressed
# and the documentation files Debian expects of every package, put together
# by CPack's DEB generator. Dependencies come from the binaries.

find_program(QUORVIN_GZIP gzip REQUIRED)

# quorvin_gzip(<input> <output>): <output>, made with the programs, is
# <input> compressed as Debian wants it (best compression, no name or time
# stamp inside, so that the same input always gives the same bytes).
function(quorvin_gzip input output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${QUORVIN_GZIP} -9n -c ${input} > ${output}
                     DEPENDS ${input} VERBATIM)
  get_filename_component(name ${output} NAME)
  add_custom_target(quorvin_gzip_${name} ALL DEPENDS ${output})
endfunction()

# quorvin_install_man_page(<page>): installs man/<page> of the build tree
# compressed.
function(quorvin_install_man_page page)
  quorvin_gzip(${PROJECT_BINARY_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The changelog's entry carries the version and the release day (at noon,
# in the date form Debian's changelogs use).
execute_process(COMMAND date -u -R -d "${QUORVIN_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE QUORVIN_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(packaging/debian/changelog.in debian/changelog @ONLY)
quorvin_gzip(${PROJECT_BINARY_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)

install(FILES packaging/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${PROJECT_NAME})

# The stripped programs without the compilers' version notes, as Debian's own
# packaging tools leave them; called after the programs' install rules.
function(quorvin_drop_compiler_notes)
  foreach(program quorvin quorvin-convert)
    if(TARGET ${program})
      install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)")
    endif()
  endforeach()
endfunction()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "Quorvin developers <quorvin@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quorvin.example.org/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Conway's Game of Life on a wrap-around world, in 16 colours")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quorvin runs Conway's Game of Life on a world whose edges wrap round, every
live cell coloured by the time it has been on screen. It behaves like a
classic PC graphics program: a 640 x 480 screen of 16 colours, an 8 x 8 font
and a keyboard read one key at a time, shown in a window.

Worlds are plain text files; the package brings example worlds, a cell
editor to draw new ones, and quorvin-convert, which turns the pattern files
Life programs share (RLE, plaintext, Life 1.05 and 1.06) into worlds and
back.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
