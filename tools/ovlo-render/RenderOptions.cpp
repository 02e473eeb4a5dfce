/*
 * Turns the command line into an Options value. Arguments are read left to right: value options
 * are found in a table and apply the argument that follows them at once, flags set fields, and
 * anything not starting with "--" is collected as a positional path. --help and --version print
 * and exit as soon as they are reached. The list flags return before IN, OUT and the preset
 * conflict are checked. Any bad input throws Failure with a message for the user.
 */
#include "RenderOptions.h"

#include "processor/ParameterText.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace Ovlo::render
{
const char* const usage = R"(usage: ovlo-render IN OUT [options]

Runs IN (WAV, FLAC, OGG or AIFF) through oVlo and writes OUT (.wav or .flac, 24-bit).
OUT is replaced only once the whole render has succeeded; IN and OUT may be the same file.

options:
  --preset NAME          play a factory preset (default: "Basic 4-Band Morph")
  --preset-file FILE     play a preset file as the preset editor saves it (a user preset)
  --param ID=VALUE       set a parameter in its own units; choices take an index or their
                         text (--param oversamplingFactor=4x), switches on/off, true/false,
                         yes/no or 1/0; repeatable
  --morph-sweep FROM:TO  automate "morph" from FROM to TO over the length of the file
  --oversampling CHOICE  shorthand for --param oversamplingFactor=CHOICE (off, 2x .. 16x)
  --block-size N         processing block size, 1 to 8192 (default 512)
  --state FILE           start from a saved plug-in state (as a host stores it); the options
                         above are applied after it
  --modulation FILE      replace the modulators with a modulation state (JSON object with
                         "lfos", "envelopeFollowers", "stepSequencers", "msegs")
  --tempo BPM            play the file as a running transport at BPM (1 to 999), so that
                         tempo-synced modulators follow it
  --save-state FILE      write the plug-in state after the render
  --edition pro|free     which product to run (default pro)
  --list-presets         list the factory presets (category / name, points x states), then exit
  --list-params          list every parameter with its range and default, then exit
  --quiet                no progress display
  --help                 this text
  --version              the version of oVlo, then exit
)";

namespace
{
juce::File resolvePath (const juce::String& path)
{
    // Relative paths resolve against the working directory at parse time.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** A plain decimal number, whole text only: "1-2", ".", "e5", "inf" and "0x10" are refused. */
bool parseNumber (const juce::String& text, float& value)
{
    const auto parsed = parseDecimalNumber (text);
    // The cast to float also refuses numbers too large for a float, since those become infinite.
    if (! parsed || ! std::isfinite ((float) *parsed))
        return false;

    value = (float) *parsed;
    return true;
}

std::pair<juce::String, juce::String> parseAssignment (const juce::String& assignment)
{
    if (! assignment.contains ("="))
        throw Failure { "--param takes ID=VALUE, got \"" + assignment + "\"" };
    // Only the first '=' splits, so the value may itself contain '='; both sides are trimmed, and
    // an empty ID or value still passes here.
    return { assignment.upToFirstOccurrenceOf ("=", false, false).trim(),
             assignment.fromFirstOccurrenceOf ("=", false, false).trim() };
}

std::pair<float, float> parseMorphSweep (const juce::String& range)
{
    float from = 0.0f, to = 0.0f;
    // Example: "0:127" gives 0 and 127; a falling sweep such as "100:20" is accepted as well.
    if (! parseNumber (range.upToFirstOccurrenceOf (":", false, false), from)
        || ! parseNumber (range.fromFirstOccurrenceOf (":", false, false), to)
        || ! range.contains (":"))
        throw Failure { "--morph-sweep takes FROM:TO, got \"" + range + "\"" };
    for (const auto value : { from, to })
        if (value < 0.0f || value > 127.0f)
            throw Failure { "--morph-sweep value " + juce::String (value)
                            + " is out of range (0 to 127)" };
    return { from, to };
}

int parseBlockSize (const juce::String& text)
{
    // The text must be digits only and at most four of them, so "+8", "-1", " 512" and values that
    // would overflow getIntValue are refused before the range test; "0512" still gives 512.
    if (text.isEmpty() || text.length() > 4 || ! text.containsOnly ("0123456789")
        || text.getIntValue() < 1 || text.getIntValue() > 8192)
        throw Failure { "--block-size must be a whole number from 1 to 8192, got \"" + text
                        + "\"" };
    return text.getIntValue();
}

double parseTempo (const juce::String& text)
{
    float bpm = 0.0f;
    if (! parseNumber (text, bpm) || bpm < 1.0f || bpm > 999.0f)
        throw Failure { "--tempo takes a tempo from 1 to 999 BPM, got \"" + text + "\"" };
    // Example: "120" gives 120.0, while "0.5" and "1000" throw.
    return bpm;
}

Edition parseEdition (const juce::String& edition)
{
    if (edition != "pro" && edition != "free")
        throw Failure { "--edition is pro or free, got \"" + edition + "\"" };
    return edition == "pro" ? Edition::pro : Edition::free;
}

/** The options that take a value, each with what it does with the value. */
struct ValueOption
{
    const char* name;
    // A plain function pointer works because none of the lambdas below capture anything.
    void (*apply) (Options&, const juce::String& value);
};

// Options that assign a field keep only their last occurrence. --param and --oversampling append
// instead, so all their assignments are kept in command-line order.
const ValueOption valueOptions[] {
    { "--param",
      [] (Options& o, const juce::String& v) { o.parameters.push_back (parseAssignment (v)); } },
    { "--preset", [] (Options& o, const juce::String& v) { o.preset = v; } },
    { "--preset-file", [] (Options& o, const juce::String& v) { o.presetFile = resolvePath (v); } },
    { "--oversampling", [] (Options& o, const juce::String& v)
      { o.parameters.emplace_back ("oversamplingFactor", v); } },
    { "--morph-sweep",
      [] (Options& o, const juce::String& v) { o.morphSweep = parseMorphSweep (v); } },
    { "--block-size",
      [] (Options& o, const juce::String& v) { o.blockSize = parseBlockSize (v); } },
    { "--state", [] (Options& o, const juce::String& v) { o.state = resolvePath (v); } },
    { "--modulation", [] (Options& o, const juce::String& v) { o.modulation = resolvePath (v); } },
    { "--save-state", [] (Options& o, const juce::String& v) { o.saveState = resolvePath (v); } },
    { "--tempo", [] (Options& o, const juce::String& v) { o.tempo = parseTempo (v); } },
    { "--edition", [] (Options& o, const juce::String& v) { o.edition = parseEdition (v); } },
};

const ValueOption* findValueOption (const juce::String& name)
{
    for (const auto& option : valueOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}
} // namespace

Options parseArguments (const juce::StringArray& args)
{
    Options options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Arguments are handled in order, so an invalid option before --help throws instead of
        // printing the usage.
        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            std::exit (0);
        }
        if (arg == "--version")
        {
            std::cout << "ovlo-render " << OVLO_VERSION_STRING << "\n";
            std::exit (0);
        }

        if (const auto* option = findValueOption (arg))
        {
            // The next argument is taken as the value whatever it looks like: "--preset --quiet"
            // sets the preset to "--quiet".
            if (i + 1 >= args.size())
                throw Failure { "option " + arg + " needs a value" };
            option->apply (options, args[++i]);
        }
        else if (arg == "--list-params")
            options.listParams = true;
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg.startsWith ("--"))
            throw Failure { "unknown option " + arg };
        else
            positional.add (arg);
    }

    // Listing needs no files, so neither IN/OUT nor the preset conflict is checked.
    if (options.listParams || options.listPresets)
        return options;
    // A default-constructed File means that --preset-file was not given.
    if (options.preset.isNotEmpty() && options.presetFile != juce::File())
        throw Failure { "--preset and --preset-file exclude each other" };
    if (positional.size() != 2)
        throw Failure { "expected IN and OUT files" };

    options.input = resolvePath (positional[0]);
    options.output = resolvePath (positional[1]);
    return options;
}

} // namespace Ovlo::render
