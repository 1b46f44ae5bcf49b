# The window benchmark fills its stores through SQLite directly.
if(TARGET window_bench)
  target_link_libraries(window_bench PRIVATE SQLite::SQLite3)
endif()
