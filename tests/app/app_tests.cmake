# The shared support code reaches the store's SQLite connection (to count and
# refuse writes); the start-up test runs the program itself.
file(GLOB app_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
foreach(test_source IN LISTS app_test_sources)
  get_filename_component(test_target ${test_source} NAME_WE)
  target_link_libraries(${test_target} PRIVATE SQLite::SQLite3)
endforeach()
foreach(runs_program IN ITEMS tst_application tst_datafolder_unprivileged)
  if(TARGET ${runs_program} AND TARGET scrivelark)
    add_dependencies(${runs_program} scrivelark)
    target_compile_definitions(${runs_program} PRIVATE
      SCRIVELARK_EXECUTABLE="$<TARGET_FILE:scrivelark>")
  endif()
endforeach()
# Where no tmpfs may be mounted, the full-disk test skips as a whole: show it
# as skipped rather than passed.
if(TARGET tst_fulldisk)
  set_tests_properties(tst_fulldisk PROPERTIES
    SKIP_REGULAR_EXPRESSION "SKIP   : TestFullDisk::initTestCase\\(\\)")
endif()
