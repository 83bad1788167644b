/*
 * Maps a path's extension, compared without case, to the encoders ffmpeg uses for it. One fixed
 * table serves both the lookup and the list of accepted extensions.
 */
#include <algorithm>
#include <cctype>
#include <string>

#include "capture/capture.h"

namespace {

constexpr VideoContainer kContainers[] = {
    {".mp4", "libx264", "aac"},        {".m4v", "libx264", "aac"},
    {".mov", "libx264", "aac"},        {".mkv", "libx264", "aac"},
    {".avi", "libx264", "libmp3lame"}, {".webm", "libvpx-vp9", "libopus"},
};

}  // namespace

bool EndsWithIgnoringCase(const std::string& text, const std::string& tail) {
    // Compares backwards from the end. Each byte is passed to tolower as unsigned char, as tolower
    // requires for bytes above 127.
    return text.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), text.rbegin(),
                                                    [](unsigned char a, unsigned char b) {
                                                        return std::tolower(a) == std::tolower(b);
                                                    });
}

std::span<const VideoContainer> VideoContainers() {
    return kContainers;
}

const VideoContainer* FindVideoContainer(const std::string& path) {
    // The first entry whose extension ends the path wins. "show.MP4" matches ".mp4", but a bare
    // "mp4" without the dot matches nothing.
    for (const VideoContainer& c : kContainers)
        if (EndsWithIgnoringCase(path, c.extension)) return &c;
    return nullptr;
}

std::string VideoExtensionList() {
    std::string list;
    for (const VideoContainer& c : kContainers)
        list += (list.empty() ? "" : ", ") + std::string(c.extension);
    return list;
}
