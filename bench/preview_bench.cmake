# The preview benchmark fills its store through SQLite directly.
if(TARGET preview_bench)
  target_link_libraries(preview_bench PRIVATE SQLite::SQLite3 Qt6::Test)
endif()
