// The kernel and shell calls the units use, in one include (as a unit includes its
// platform's umbrella header). Sleep and GetTickCount come from SysUtils.h.
#pragma once
#include "SysUtils.h"
#include "Thread.h"
#include "WinKernel.h"
#include "WinShell.h"
#include "WinTypes.h"
