# The crash benchmark runs the store tests' child writer.
if(TARGET crash_bench AND TARGET store_crash_writer)
  add_dependencies(crash_bench store_crash_writer)
  target_link_libraries(crash_bench PRIVATE SQLite::SQLite3) # it checks the database left
  target_compile_definitions(crash_bench PRIVATE
    STORE_CRASH_WRITER="$<TARGET_FILE:store_crash_writer>")
endif()
