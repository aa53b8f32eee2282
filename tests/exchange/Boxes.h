#pragma once
// Message boxes of the exchange tests: each is recorded and answered, by
// `answerFor` when set, else with OK (which is no Yes to a question).
#include "TestDialogs.h"

using Boxes = MessageBoxes;
