// The script: nineteen parts played back to back, each ending when the music reaches its end
// order. kTimeline lists them in order with their log lines; PlayTimeline plays them.
#pragma once

#include <span>

class Stage;

struct TimelinePart {
    const char* log;  // the line logged when the part starts: "Starting Carflip-part"
    int endOrder;     // the music order that ends it (the credits end on their own timer)
    void (*play)(Stage& stage, const TimelinePart& part);
};

extern const std::span<const TimelinePart> kTimeline;

void PlayTimeline(Stage& stage);

// The loading picture fades out over this long before the music starts.
constexpr double kLoadingFadeSeconds = 1.2;

// How long the show lasts: the loading fade, then every part up to the credits' end.
double ShowSeconds();

// A clip's progress held below the end of its run: p (as a float) >= cap becomes `held`.
float HoldProgress(double p, float cap, float held);
