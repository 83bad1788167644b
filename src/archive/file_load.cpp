#include "archive/file_load.h"

#include <cstdio>

#include "driver/log.h"

char g_baseDir[1024] = "data/";

std::optional<std::vector<uint8_t>> FileLoad(const std::string& name) {
    LogLinef("FileLoad() - %s not found in archive, loading from %s", name.c_str(), g_baseDir);
    const std::string path = std::string(g_baseDir) + name;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}
