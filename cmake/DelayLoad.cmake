# Delay-loaded system libraries. vel_delay_load(target lib...) makes each
# named library load at the program's first call into it instead of with the
# program: a delay-load import library of the same name stands first in the
# target's library path, so every -l<lib> of its link line (the libraries'
# own and the toolchain's defaults) finds it. The helper that loads the DLL
# at the first call is the runtime's (__delayLoadHelper2).
function(vel_delay_load target)
  set(dir ${CMAKE_BINARY_DIR}/delayload)
  foreach(name ${ARGN})
    if(NOT TARGET vel_delaylib_${name})
      add_custom_command(OUTPUT ${dir}/lib${name}.a
        COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/make-delay-lib.sh ${VEL_TRIPLE} ${name} ${dir}
        DEPENDS ${PROJECT_SOURCE_DIR}/cmake/make-delay-lib.sh
        VERBATIM)
      add_custom_target(vel_delaylib_${name} DEPENDS ${dir}/lib${name}.a)
    endif()
    add_dependencies(${target} vel_delaylib_${name})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${dir}/lib${name}.a)
  endforeach()
  target_link_directories(${target} BEFORE PRIVATE ${dir})
endfunction()
