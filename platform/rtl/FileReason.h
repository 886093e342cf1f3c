// The system's reason, as a text, why the decoder library could not open a file, could not
// create its WAV file, or why the player may not rewrite a file. The libraries report only
// that something failed; these look at the file again the way the failed step did.
#pragma once
#include <string>

// Why the decoder refused Path for reading; a file that opens but is empty, or holds no stream
// the decoder reads, gets a text of its own.
std::string DecoderOpenReason(const std::string& Path);
// Why a new file Path could not be created.
std::string CreateReason(const std::string& Path);
// Why Path counts as read-only: this user may not write it, or its mode holds no write bit.
std::string WriteReason(const std::string& Path);
// Text, then on the next line the file and the reason.
std::string WithFileAndReason(const std::string& Text, const std::string& Path, const std::string& Reason);
// True when no file is found under Path: nothing by that name, or a folder of its path missing
// or a file. A name the system cannot follow for another reason (a link that points to itself,
// a folder that may not be searched) is not missing: it has a reason of its own.
bool NoSuchFile(const std::string& Path);
// Why Path cannot be opened for reading: Missing when no file is found under it, else the file
// and the system's reason as FileOpenRefusal gives them; "" when it opens.
std::string ReadRefusal(const std::string& Path, const std::string& Missing);
