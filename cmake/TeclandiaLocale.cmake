# The Brazilian locale the tests run the program in, compiled into this build tree rather than
# into the machine's own locales, so that every machine tests the same locale, whichever ones it
# has: the Linux program takes its separators, its input composition and Qt its text encoding
# from it, and Wine the Windows user's locale (a Unix locale that does not exist leaves Wine at
# the US English one and Qt at "C"). A test finds the locale by having
# LOCPATH=${TECLANDIA_LOCPATH} in its environment (the program's, for the Linux end-to-end
# tests). localedef is glibc's (libc-bin); the locale's sources come with the locales package.
find_program(TECLANDIA_LOCALEDEF localedef REQUIRED)
set(locale_sources /usr/share/i18n/locales/pt_BR /usr/share/i18n/charmaps/UTF-8.gz)
foreach(source IN LISTS locale_sources)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "${source} not found: the tests need the locales package "
      "(scripts/install-deps.sh --test)")
  endif()
endforeach()

set(TECLANDIA_LOCPATH "${CMAKE_BINARY_DIR}/locale")
set(locale_dir "${TECLANDIA_LOCPATH}/pt_BR.UTF-8")
add_custom_command(
  OUTPUT "${locale_dir}/LC_CTYPE"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${TECLANDIA_LOCPATH}"
  COMMAND "${TECLANDIA_LOCALEDEF}" -i pt_BR -f UTF-8 "${locale_dir}"
  DEPENDS ${locale_sources}
  COMMENT "Compiling the pt_BR.UTF-8 locale for the tests"
  VERBATIM)
add_custom_target(teclandia_test_locale ALL DEPENDS "${locale_dir}/LC_CTYPE")
