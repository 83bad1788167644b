// The objects the parts draw with: effect objects, images and clips, created while loading
// and each released after the last part that uses it.
#pragma once

struct PartObjects {};
