# The window benchmark fills its stores through SQLite directly and drives the
# window with QTest's key and mouse events.
if(TARGET window_bench)
  target_link_libraries(window_bench PRIVATE SQLite::SQLite3 Qt6::Test)
endif()
