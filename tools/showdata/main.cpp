#include <cstdio>

int main() {
    std::puts("showdata: nothing to generate yet");
    return 0;
}
