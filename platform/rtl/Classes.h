// The class library's widget-free classes: streams, string lists and the pointer list.
#pragma once
#include "Lists.h"
#include "Streams.h"
#include "StringList.h"
#include "SysTypes.h"
