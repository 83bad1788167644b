// The script: nineteen parts played back to back, each ending when the music reaches its end
// order. kTimeline lists them in order with their log lines; PlayTimeline plays them.
#pragma once

#include <span>
#include <string>

class Stage;

struct TimelinePart {
    const char* log;  // the line logged when the part starts: "Starting Carflip-part"
    int endOrder;     // the music order that ends it (the credits end on their own timer)
    void (*play)(Stage& stage, const TimelinePart& part);
};

extern const std::span<const TimelinePart> kTimeline;

// Plays the parts from firstPart (an index in kTimeline) to the end; the ones before it are
// skipped: set up and released without drawing, as the stage's BeginSkip describes.
void PlayTimeline(Stage& stage, int firstPart = 0);

// The music order the part with this index starts at.
int FirstOrder(int part);

// The index in kTimeline of a part given by number ("12", counted from 1) or by name, as in
// its log line without "Starting " and "-part", in any case ("greetings fadeout"); -1 when
// none matches.
int FindPart(const std::string& numberOrName);

// A part's name as a person reads it: "Tunnel & Blobs" for "Starting Tunnel & Blobs-part".
std::string PartDisplayName(const TimelinePart& part);

// The loading picture fades out over this long before the music starts.
constexpr double kLoadingFadeSeconds = 1.2;

// How long the show lasts: the loading fade, then every part up to the credits' end.
double ShowSeconds();

// A clip's progress held below the end of its run: p (as a float) >= cap becomes `held`.
float HoldProgress(double p, float cap, float held);
