#pragma once
#include "BenchRegistry.h"

// A copy of the large project under `name` that a benchmark may change,
// opened as the current project.
bool openBenchCopy(const BenchContext& ctx, const QString& name);
