// The show's entry point: settings, start-up, runs and shutdown. Returns the exit code:
// 0 on a normal end and on the quit key, 1 on any error, 2 on a bad command line.
#pragma once

int DemoMain(int argc, char** argv);
