// The show's process: command line, Configuration screen, then a run on the desktop, offline
// (--capture) or as a benchmark (--bench). Exit codes: 0 on a normal end and on the quit key,
// 1 on any error, 2 on a bad command line.
#pragma once

int DemoMain(int argc, char** argv);
