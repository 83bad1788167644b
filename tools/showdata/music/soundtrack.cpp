/*
 * Compiles score text into XM module bytes: parse the score, copy its header, patterns and orders,
 * turn each instrument into an XM instrument from its rendered voice, then validate and write.
 */
#include "music/soundtrack.h"

#include <map>

#include "music/score_parser.h"
#include "music/synth.h"
#include "music/xm_writer.h"

Result<std::vector<uint8_t>> BuildSoundtrack(const std::string& scoreText) {
    Result<score::Score> parsed = score::ParseScore(scoreText);
    // A parse failure passes through unchanged, keeping its "line N" message.
    if (!parsed) return parsed.failure();
    score::Score& score = *parsed;

    xm::Module module;
    module.name = score.title;
    module.channels = static_cast<int>(score.channels.size());
    module.speed = score.speed;
    module.bpm = score.bpm;
    module.orders = score.orders;
    module.patterns = score.patterns;

    // Instruments may share a voice (a pad and its long-release twin): render each voice once.
    std::map<std::string, synth::Voice> voices;
    for (const auto& def : score.instruments) {
        // try_emplace inserts an empty Voice only for a name not yet seen, so each voice is
        // rendered just once.
        auto [it, fresh] = voices.try_emplace(def.voice);
        if (fresh) synth::RenderVoice(def.voice, &it->second);  // the parser knows the voices
        // Copied because its data is moved into the instrument below; the cached voice keeps its
        // sample for later instruments that share it.
        synth::Voice voice = it->second;
        xm::Instrument ins;
        ins.name = def.name;
        ins.sample = std::move(voice.data);
        ins.loopStart = voice.loopStart;
        ins.loopLength = voice.loopLength;
        ins.volume = static_cast<uint8_t>(def.volume);
        ins.panning = static_cast<uint8_t>(def.panning);
        synth::TuneForXm(voice, &ins.relativeNote, &ins.finetune);
        ins.volumeEnvelope = def.hasEnvelope ? def.envelope : voice.envelope;
        ins.fadeout = static_cast<uint16_t>(def.fadeout >= 0 ? def.fadeout : voice.fadeout);
        ins.vibrato = voice.vibrato;
        module.instruments.push_back(std::move(ins));
    }

    std::string problem = xm::Validate(module);
    // Module-level problems carry no line number, only the "score: " prefix.
    if (!problem.empty()) return Fail("score: " + problem);
    return xm::WriteXm(module);
}
