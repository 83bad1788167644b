#include "clip_encoding.h"

std::vector<uint8_t> EncodeClip(const std::vector<Canvas>& /*frames*/, std::string* error) {
    if (error) *error = "no clip encoder in this build";
    return {};
}
