// The browser has no SDL sound output: the show's music plays in Web Audio (see music_web.cpp),
// so this device never opens and lists no drivers.
#include "platform/audio_device.h"

Result<void> AudioDevice::Open(const std::string& /*driver*/, const std::string& /*device*/,
                               int /*rate*/, Source /*source*/) {
    return Fail("the browser plays the music through Web Audio");
}

void AudioDevice::Close() {}

std::optional<int64_t> AudioDevice::HeardFrame() const {
    return std::nullopt;
}

std::vector<AudioOutput> AudioOutputs() {
    return {};
}

bool IsStandInAudioDriver(const std::string& /*driver*/) {
    return false;
}

std::string AudioDriverDisplayName(const std::string& driver) {
    return driver.empty() ? "Web Audio" : driver;
}

std::vector<std::string> AudioDrivers() {
    return {};
}

std::vector<std::string> AudioDevices(const std::string& /*driver*/) {
    return {};
}
