#include "driver/demo.h"

#include <cstdio>

int DemoMain(int /*argc*/, char** /*argv*/) {
    std::puts("kablotz");
    return 0;
}
