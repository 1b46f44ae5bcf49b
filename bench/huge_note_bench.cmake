# The large-note benchmark fills its store through SQLite directly.
if(TARGET huge_note_bench)
  target_link_libraries(huge_note_bench PRIVATE SQLite::SQLite3 Qt6::Test)
endif()
