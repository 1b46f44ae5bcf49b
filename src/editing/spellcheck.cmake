# The spell checker reads its word lists with simdjson, from the installed
# data folder or, in a build tree, from the sources' data/dictionaries.
find_package(simdjson REQUIRED)
target_link_libraries(scrivelark_editing PUBLIC simdjson::simdjson ICU::uc)
target_compile_definitions(scrivelark_editing PRIVATE
  SCRIVELARK_DICTIONARY_SOURCE_DIR="${PROJECT_SOURCE_DIR}/data/dictionaries")
include(GNUInstallDirs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/dictionaries/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/scrivelark/dictionaries
  FILES_MATCHING PATTERN "*.json.gz")
