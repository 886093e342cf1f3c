// Reads a JPEG file into a bitmap with libjpeg. A damaged or missing file gives false and
// leaves the bitmap as it was; the library's errors never end the process.
#pragma once
#include <string>

class TBitmap;

bool LoadJpegPicture(const std::string& Path, TBitmap* Into, std::string* Error = nullptr);
