# The upgrade benchmark makes its older library through SQLite directly and
# types into the window with QTest.
if(TARGET upgrade_bench)
  target_link_libraries(upgrade_bench PRIVATE SQLite::SQLite3 Qt6::Test)
endif()
