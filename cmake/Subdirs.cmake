# Adds every direct subfolder of the current folder that has a CMakeLists.txt,
# in name order, so that a new area is picked up without editing its parent.
function(vel_add_subfolders)
  file(GLOB lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(folder ${list_file} DIRECTORY)
    add_subdirectory(${folder})
  endforeach()
endfunction()

# One folder of a program as a static library named TARGET: every .cpp
# directly in the folder but those named under EXCEPT, linked PUBLIC with
# LIBS (the folders and system libraries its includes reach).
function(vel_folder_library target)
  cmake_parse_arguments(ARG "" "" "EXCEPT;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCEPT)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()
