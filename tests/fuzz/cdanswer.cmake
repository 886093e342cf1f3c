# The ripper's decoding of what a drive answers (table of contents, INQUIRY, page 0x2A) and
# the overlap search over a read, on arbitrary bytes.
kv_fuzz(fuzz_cdanswer SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_cdanswer.cpp LIBS cdrip_engine)
