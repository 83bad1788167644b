// The script: nineteen parts played back to back, each ending when the music reaches its end
// order. kTimeline lists them in order, one row each: the part's index is its row, its name the
// one every output shows, its log line, its end order and its steps. The show calls a part's
// steps one frame at a time: enter once after the log line, then running/frame for each frame,
// then leave after the last frame's rate is logged.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class Stage;

struct TimelinePart {
    const char* name;  // "Tunnel & Blobs": bench, snapshots, --part, progress
    const char* log;   // the line logged when the part starts: "Starting Tunnel & Blobs-part"
    int endOrder;      // the music order that ends it (the credits end on their own rules)
    uint64_t uses;     // the part objects it draws with (PartResource bits)
    void (*enter)(Stage& stage, const TimelinePart& part);  // may be null
    // Whether another frame comes; null: while the music order is below endOrder.
    bool (*running)(Stage& stage, const TimelinePart& part);
    void (*frame)(Stage& stage, const TimelinePart& part);  // draws and presents one frame
    // Timer resets and what the next part finds; may be null. The part objects it was the last
    // to use are released after it.
    void (*leave)(Stage& stage, const TimelinePart& part);
};

extern const std::span<const TimelinePart> kTimeline;

// The part objects released after this part: those it uses that no later part does.
uint64_t ReleasedAfter(const TimelinePart& part);

// The part's index in kTimeline.
int PartIndex(const TimelinePart& part);

// Whether the part has another frame to draw (its running step, or the music below its end
// order). False at once for a skipped part and when the quit key was read.
bool PartHasFrame(Stage& stage, const TimelinePart& part);

// The music order the part with this index starts at.
int FirstOrder(int part);

// The index in kTimeline of a part given by number ("12", counted from 1) or by name in any
// case, spaces and punctuation ignored ("greetings fadeout", "tunnel-blobs"); -1 when none
// matches.
int FindPart(const std::string& numberOrName);

// The loading picture fades out over this long before the music starts.
constexpr double kLoadingFadeSeconds = 1.2;

// How long the show lasts: the loading fade, then every part up to the credits' end.
double ShowSeconds();

// A clip's progress held below the end of its run: p (as a float) >= cap becomes `held`.
float HoldProgress(double p, float cap, float held);
