# The Brazilian locale that tests under Wine run in, compiled into this build tree rather than into
# the machine's own locales: Wine takes the Windows user's locale from the Unix one (LANG), and a
# Unix locale that does not exist leaves it at the US English one. A test finds the locale by
# having LOCPATH=${TECLANDIA_WINE_LOCPATH} in its environment. localedef is glibc's (libc-bin);
# the locale's sources come with the locales package.
find_program(TECLANDIA_LOCALEDEF localedef REQUIRED)
set(locale_sources /usr/share/i18n/locales/pt_BR /usr/share/i18n/charmaps/UTF-8.gz)
foreach(source IN LISTS locale_sources)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "${source} not found: the tests under Wine need the locales package "
      "(scripts/install-deps.sh --windows)")
  endif()
endforeach()

set(TECLANDIA_WINE_LOCPATH "${CMAKE_BINARY_DIR}/locale")
set(locale_dir "${TECLANDIA_WINE_LOCPATH}/pt_BR.UTF-8")
add_custom_command(
  OUTPUT "${locale_dir}/LC_CTYPE"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${TECLANDIA_WINE_LOCPATH}"
  COMMAND "${TECLANDIA_LOCALEDEF}" -i pt_BR -f UTF-8 "${locale_dir}"
  DEPENDS ${locale_sources}
  COMMENT "Compiling the pt_BR.UTF-8 locale for the tests under Wine"
  VERBATIM)
add_custom_target(teclandia_wine_locale ALL DEPENDS "${locale_dir}/LC_CTYPE")
