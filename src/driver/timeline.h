// The time unit of the script: one music order of 64 rows, held as a 32-bit float.
#pragma once

constexpr float ORDER_SECONDS = 3.84f;

// A clip's progress held below the end of its run: p (as a float) >= cap becomes `held`.
float HoldProgress(double p, float cap, float held);
