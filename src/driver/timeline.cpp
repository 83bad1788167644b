// The script: nineteen parts played back to back, each ending when the music reaches its end
// order. Each part reads the row and order, draws with a few effect calls and presents.
#include "driver/timeline.h"

#include "driver/dynamic_error.h"
#include "driver/log.h"
#include "driver/part_objects.h"
#include "driver/show.h"

void Show::LoadParts() {
    parts_ = std::make_unique<PartObjects>();
}

void Show::ReleaseParts() {
    parts_.reset();
}

void Show::PlayTimeline() {
    struct Stage {
        const char* log;
        int endOrder;
    };
    static const Stage kStages[] = {
        {"Starting Quorvex presents-part", 4},
        {"Starting Saabcrash tiled-part", 8},
        {"Starting Kablotz title-part", 9},
        {"Starting Bluecrash-part", 11},
        {"Starting Mig1-part", 13},
        {"Starting Mig2-part", 15},
        {"Starting Boatflip2-part", 18},
        {"Starting Tunnel & Blobs-part", 20},
        {"Starting Carflip-part", 24},
        {"Starting Ravvik-part", 26},
        {"Starting Boatflip-part", 28},
        {"Starting Greetingspart", 32},
        {"Starting Greetings fadeout-part", 33},
        {"Starting 4xVideo-part", 37},
        {"Starting Zumpler-part", 38},
        {"Starting burn-part", 39},
        {"Starting Volvo 850-part", 40},
        {"Starting Nascar-part", 41},
    };
    for (const Stage& stage : kStages) {
        BeginPart(stage.log);
        while (PartRunning(stage.endOrder)) {
            frameSurface_.Clear();
            Present(frameSurface_);
        }
        EndPart();
    }
}
