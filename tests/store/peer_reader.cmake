# The other program of the tests of a library used by two programs at once.
add_executable(store_peer_reader ${CMAKE_CURRENT_SOURCE_DIR}/peer/peer_reader.cpp)
target_link_libraries(store_peer_reader PRIVATE SQLite::SQLite3)
target_compile_options(store_peer_reader PRIVATE ${SCRIVELARK_WARNINGS})
if(TARGET tst_underneath)
  add_dependencies(tst_underneath store_peer_reader)
  target_compile_definitions(tst_underneath PRIVATE
    STORE_PEER_READER="$<TARGET_FILE:store_peer_reader>")
endif()
