# The spell checker reads its word lists with simdjson. An installed program
# finds them in <prefix>/share/scrivelark/dictionaries; in a build tree the
# same relative place is a link to the sources' data/dictionaries, so no
# source path is compiled into the program.
find_package(simdjson REQUIRED)
target_link_libraries(scrivelark_editing PUBLIC simdjson::simdjson ICU::uc)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/share/scrivelark)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/data/dictionaries
  ${CMAKE_BINARY_DIR}/share/scrivelark/dictionaries SYMBOLIC COPY_ON_ERROR)
include(GNUInstallDirs)
set(scrivelark_dictionaries ${CMAKE_INSTALL_DATADIR}/scrivelark/dictionaries)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/dictionaries/
  DESTINATION ${scrivelark_dictionaries}
  FILES_MATCHING PATTERN "*.json.gz")
# The lists are modified versions of their sources: their notices go with them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/wordlists/licenses/
  DESTINATION ${scrivelark_dictionaries}/licenses)
install(FILES ${PROJECT_SOURCE_DIR}/tools/wordlists/README.md
  ${PROJECT_SOURCE_DIR}/tools/wordlists/manifest.json
  DESTINATION ${scrivelark_dictionaries}/licenses)
