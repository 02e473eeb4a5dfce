#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One entry per fuzz target. Each takes one input and returns normally; a fault shows as a
// crash, a sanitizer report, or an abort after a message naming the broken promise. The fuzz
// targets (fuzz/targets) and the regression test of the normal build (fuzz/RegressionTests.cpp)
// call the same entries.
namespace Ovlo::fuzz
{
/** setStateInformation with the bytes, then one block of audio: every parameter finite and in
    its range, editor sizes sane, the output finite. */
void stateBlob (const uint8_t* data, size_t size);

/** The bytes as saved modulation state text, parsed as the processor does and given to
    ModulationEngine::fromVar, then a few control ticks of every modulator: outputs finite. */
void modulationState (const uint8_t* data, size_t size);

/** The bytes as a preset document through parsePresetDocument; a usable result is played
    through the morph interpolation and the EQ: the output finite. */
void presetDocument (const uint8_t* data, size_t size);

/** The bytes as a file in the user presets folder (of a temporary home): read as the page's
    load reads it (a result is playable: at most the states a file may hold, every point finite
    and in the EQ's range) and listed; then a preset whose name has that file's file name is
    saved, which must leave the file alone unless it held a preset of that name. */
void userPresetFile (const uint8_t* data, size_t size);

/** The bytes as one message from the page through the web bridge's message handling, with
    native functions, an event listener and relays bound to parameters. */
void pageMessage (const uint8_t* data, size_t size);

/** The bytes as an audio file opened and read the way ovlo-render reads its input. */
void audioFile (const uint8_t* data, size_t size);

/** The first byte picks a parameter, the rest is a value typed for it, read as ovlo-render's
    --param and ovlo-ui's "set" read it: a value read is a finite normalised value (0 or 1 for a
    switch, a choice's own value for a choice); a refused one says why. */
void parameterText (const uint8_t* data, size_t size);

/** The bytes (up to the first NUL) as an address given to the web view helper: one read as a
    loopback address starts with exactly "http://HOST:PORT/" of the origin read from it. */
void loopbackAddress (const uint8_t* data, size_t size);

/** The bytes as the saved view settings text: every member one of its choices, and the text
    written from them reads back the same. */
void viewSettings (const uint8_t* data, size_t size);

struct Target
{
    const char* name; // also the folder name of its corpus and regressions
    void (*run) (const uint8_t* data, size_t size);
};

/** Every target, for runners that go through them all. */
const std::vector<Target>& allTargets();

} // namespace Ovlo::fuzz
