# The merge and combine header reads with the merge and header rewrite behind them, seeded
# with files of other writers from the fixture builder.
kv_fuzz(fuzz_fileops_walks SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_fileops_walks.cpp LIBS editfile_ops kv_test_support)
