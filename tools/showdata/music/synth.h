// The module's instruments, synthesized: drums, three basses, pad, three leads, pluck, stab,
// riser, crash and boom. Every voice is rendered from fixed formulas and fixed noise seeds, so the
// same code gives the same samples bit for bit. Pitched voices are looped at an exact whole number
// of periods of their (detuned) oscillators so the loop point does not click.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/xm_writer.h"

namespace synth {

// One rendered instrument sample with the defaults that suit it in a tracker.
struct Voice {
    std::vector<int16_t> data;
    int rate = 22050;        // sample frames per second
    double pitchHz = 0;      // tone the sample holds; 0 = unpitched, plays natively at C-4
    uint32_t loopStart = 0;  // frames
    uint32_t loopLength = 0;
    xm::Envelope envelope;  // ticks of the module (10 ms at 250 BPM)
    uint16_t fadeout = 0;
    xm::AutoVibrato vibrato;
};

// The names the score may give after "instrument <name>": kick, snare, clap, hat, openhat,
// crash, bass, bassdark (rounder), acid (resonant), pad, padb (the pad's second take, for
// doubling), lead, chip (pulse), bell (FM), pluck, stab, riser, boom.
const std::vector<std::string>& VoiceNames();

// Renders the named voice; false for an unknown name.
bool RenderVoice(const std::string& name, Voice* out);

// Relative note and finetune that make note C-4 sound at middle C (261.63 Hz) for a pitched
// voice, or play an unpitched one at its own rate, within 3.1 cents: the finetune is a multiple
// of 8, the only steps FastTracker 2 and the players that follow it resolve.
void TuneForXm(const Voice& voice, int8_t* relativeNote, int8_t* finetune);

}  // namespace synth
