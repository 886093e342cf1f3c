// Everything of the class library in one include, for units that use most of it.
#pragma once
#include "Buttons.h"
#include "CheckLst.h"
#include "ComCtrls.h"
#include "Controls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "Menus.h"
#include "StdCtrls.h"
