# The editor benchmark writes a gzip-compressed word list of its own.
if(TARGET editor_bench)
  target_link_libraries(editor_bench PRIVATE ZLIB::ZLIB)
endif()
