# The child process of the crash test: it updates notes until it is killed.
add_executable(store_crash_writer ${CMAKE_CURRENT_SOURCE_DIR}/crash/crash_writer.cpp)
target_include_directories(store_crash_writer PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(store_crash_writer PRIVATE scrivelark_store SQLite::SQLite3)
target_compile_options(store_crash_writer PRIVATE ${SCRIVELARK_WARNINGS})
if(TARGET tst_crash)
  add_dependencies(tst_crash store_crash_writer)
  target_link_libraries(tst_crash PRIVATE SQLite::SQLite3)
  target_compile_definitions(tst_crash PRIVATE
    STORE_CRASH_WRITER="$<TARGET_FILE:store_crash_writer>")
endif()
