# The release: the archive of the program folder and its manifest "start.ini"
# for the production update host, in <build>/release beside a copy of the
# updater (what the update host serves below "/brvqtd/"). The i686 pair ships.
# scripts/release.py writes the manifest for another host.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
# The update host's built-in default (shell/common/Settings.cpp).
set(VEL_PRODUCTION_UPDATE_HOST http://up.velgame.cn)
set(VEL_VERSION_TEXT ${VEL_VERSION_MAJOR}.${VEL_VERSION_MINOR}.${VEL_VERSION_PATCH}.${VEL_VERSION_BUILD})
set(VEL_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(VEL_RELEASE_ARCHIVE ${VEL_RELEASE_DIR}/Velbox-${VEL_VERSION_TEXT}.zip)
file(GLOB VEL_RELEASE_SKINS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/skins/web/*)

add_custom_command(
  OUTPUT ${VEL_RELEASE_ARCHIVE} ${VEL_RELEASE_DIR}/start.ini ${VEL_RELEASE_DIR}/Velpatch.exe
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/release.py archive ${VEL_DIST_DIR}
          ${VEL_VERSION_TEXT} ${VEL_RELEASE_DIR}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/release.py manifest ${VEL_RELEASE_ARCHIVE}
          ${VEL_DIST_DIR}/Velpatch.exe ${VEL_VERSION_TEXT} ${VEL_PRODUCTION_UPDATE_HOST}
          ${VEL_RELEASE_DIR}/start.ini
  DEPENDS Velbox Velstage Velpatch Velalarm skins loading_page ${CMAKE_SOURCE_DIR}/scripts/release.py
          ${CMAKE_SOURCE_DIR}/skins/pages/loading.html ${VEL_RELEASE_SKINS}
  COMMENT "Packing the release archive and its manifest")
add_custom_target(release ALL DEPENDS ${VEL_RELEASE_ARCHIVE})
