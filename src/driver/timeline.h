// The time unit of the script: one music order of 64 rows, held as a 32-bit float.
#pragma once

constexpr float ORDER_SECONDS = 3.84f;
