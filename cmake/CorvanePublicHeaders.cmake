# corvane_public_headers(<target> [FORMS <Form> ...])
# A library's consumers reach its headers, and only those, as "<folder>/<Header>.h": every
# header among the target's sources gets a one-line forwarding header under
# <build>/include/<target>/<folder>/, and that folder is the target's one public include
# directory. So linking a library is what makes its headers reachable, and a folder that does
# not link the window libraries cannot include them. Files of a library may include each other by
# bare name. FORMS adds the headers uic generates for the named .ui forms ("<folder>/ui_<Form>.h"),
# for tests that drive a window through its form.
function(corvane_public_headers target)
  cmake_parse_arguments(P "" "" "FORMS" ${ARGN})
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_bin ${target} BINARY_DIR)
  file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR} ${_dir})
  set(_root ${CMAKE_BINARY_DIR}/include/${target})
  set(_forwarded "")
  foreach(_s ${_sources})
    if(_s MATCHES "\\.h$")
      get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${_dir})
      get_filename_component(_name ${_s} NAME)
      file(GENERATE OUTPUT ${_root}/${_folder}/${_name} CONTENT "#include \"${_abs}\"\n")
      list(APPEND _forwarded ${_root}/${_folder}/${_name})
    endif()
  endforeach()
  foreach(_form ${P_FORMS})
    set(_generated ${_bin}/${target}_autogen/include/ui_${_form}.h)
    file(GENERATE OUTPUT ${_root}/${_folder}/ui_${_form}.h CONTENT "#include \"${_generated}\"\n")
    list(APPEND _forwarded ${_root}/${_folder}/ui_${_form}.h)
  endforeach()
  # A header that moved to another library must stop being reachable through this one.
  file(GLOB_RECURSE _present ${_root}/*.h)
  foreach(_f ${_present})
    if(NOT _f IN_LIST _forwarded)
      file(REMOVE ${_f})
    endif()
  endforeach()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${_root})
  else()
    target_include_directories(${target} PUBLIC ${_root})
  endif()
endfunction()
