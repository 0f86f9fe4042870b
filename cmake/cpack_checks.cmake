# Read by cpack before it packs: the Debian packages' Depends come from dpkg-shlibdeps (package
# dpkg-dev), which reads the binaries with `file`. Without them CPack would quietly make packages
# that depend on nothing, which then fail at start for want of their libraries.
if(CPACK_GENERATOR STREQUAL "DEB")
  # On the PATH, as the packaging will call them.
  find_program(_veltor_shlibdeps dpkg-shlibdeps NO_CACHE NO_CMAKE_SYSTEM_PATH)
  find_program(_veltor_file file NO_CACHE NO_CMAKE_SYSTEM_PATH)
  if(NOT _veltor_shlibdeps OR NOT _veltor_file)
    message(FATAL_ERROR "The Debian packages need dpkg-shlibdeps and file to compute their "
                        "Depends: sudo apt install dpkg-dev file")
  endif()
endif()
