// Whether a stream is a terminal: the log's mirror and the capture's progress bar draw only on one.
#pragma once

#include <cstdio>

bool IsTerminal(std::FILE* stream);
