#pragma once
// The LED row of the radio-port pages: the radio panels' LED row widget.
#include "widgets/TTermLed.h"

using RepLedRow = TGraphicsLed;
