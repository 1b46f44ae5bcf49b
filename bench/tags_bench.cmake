# The tags benchmark drives the window with QTest's key events.
if(TARGET tags_bench)
  target_link_libraries(tags_bench PRIVATE Qt6::Test)
endif()
