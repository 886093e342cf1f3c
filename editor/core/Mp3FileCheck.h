// The editor's own test of a file before it hands it to the MP3 decoder: the first frame header
// (after an ID3v2 tag, and its footer when it has one) must be an MPEG audio layer III header.
// A file that cannot be opened or read (a read the system fails), is not a regular file or holds
// five bytes or fewer passes, so that the decoder's own results decide.
#pragma once

#include <string>

// Why the file fails the test, as a text for the user; "" when it passes.
std::string Mp3FileRefusal(const std::string& Mp3Name);
inline bool Mp3FileLooksValid(const std::string& Mp3Name) { return Mp3FileRefusal(Mp3Name).empty(); }
