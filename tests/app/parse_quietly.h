// The command line parsed from arguments given after the program's name, with everything it
// printed (help, refusals) caught instead of reaching the terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

struct ParsedQuietly {
    CommandLine cl;
    std::string said;  // stdout, then stderr
};

inline ParsedQuietly ParseQuietly(const std::vector<const char*>& arguments) {
    std::vector<const char*> args = {"kablotz"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ParsedQuietly parsed{ParseCommandLine(static_cast<int>(args.size()), args.data()), {}};
    parsed.said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    return parsed;
}
