// Writes the demo loop that the main job renders: eight bars of drums, bass and chords at
// 120 BPM, stereo, 44.1 kHz, synthesised so that the repository ships no audio files.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
// The constants fix the timeline: at 120 BPM a beat lasts 0.5 s, so 8 bars of 4 beats last 16 s.
constexpr double sampleRate = 44100.0;
constexpr double bpm = 120.0;
constexpr int bars = 8;
constexpr double secondsPerBeat = 60.0 / bpm;
constexpr double twoPi = 6.283185307179586;

// Equal-tempered conversion with note 69 at 440 Hz; for example, note 36 gives 440 · 2^(-33/12),
// about 65.4 Hz.
double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// A stereo mix bus in double precision that every voice adds into; it is scaled down to float only
// after the peak of the whole mix is known.
struct Loop
{
    explicit Loop (int numSamples)
        : left ((size_t) numSamples)
        , right ((size_t) numSamples)
    {
    }

    // Sums into the given frame and drops frames outside the buffer, so a negative start or a tail
    // past the end is cut rather than written out of range.
    void add (int position, double sampleL, double sampleR)
    {
        if (position >= 0 && position < (int) left.size())
        {
            left[(size_t) position] += sampleL;
            right[(size_t) position] += sampleR;
        }
    }

    std::vector<double> left, right;
};

// A 0.35 s sine whose pitch falls toward 45 Hz under a slower amplitude decay, with the same
// sample in both channels.
void addKick (Loop& loop, double startSeconds)
{
    const auto start = (int) (startSeconds * sampleRate);
    auto phase = 0.0;
    for (int i = 0; i < (int) (0.35 * sampleRate); ++i)
    {
        const auto t = i / sampleRate;
        // The pitch sweep is 155 Hz at t = 0 and about 50.5 Hz at 0.1 s, since 110 · exp(-3) is
        // about 5.5.
        const auto frequency = 45.0 + 110.0 * std::exp (-t * 30.0);
        // The phase is accumulated per sample rather than computed as frequency times t, because
        // the frequency changes from sample to sample.
        phase += twoPi * frequency / sampleRate;
        const auto sample = 0.9 * std::sin (phase) * std::exp (-t * 9.0);
        loop.add (start + i, sample, sample);
    }
}

// Low-passed white noise plus a 190 Hz tone, each with its own decay, for 0.25 s; the left channel
// is 5 % quieter.
void addSnare (Loop& loop, double startSeconds, juce::Random& random)
{
    const auto start = (int) (startSeconds * sampleRate);
    auto lowpassed = 0.0;
    for (int i = 0; i < (int) (0.25 * sampleRate); ++i)
    {
        const auto t = i / sampleRate;
        const auto noise = random.nextDouble() * 2.0 - 1.0;
        // A one-pole low-pass: each sample moves 35 % of the way toward the new noise value.
        lowpassed += 0.35 * (noise - lowpassed);
        const auto body = std::sin (twoPi * 190.0 * t) * std::exp (-t * 25.0);
        const auto sample = (0.35 * lowpassed * std::exp (-t * 14.0) + 0.3 * body);
        loop.add (start + i, sample * 0.95, sample);
    }
}

// A 60 ms burst of high-passed noise; `level` sets its loudness and the left channel gets 80 % of
// it.
void addHat (Loop& loop, double startSeconds, double level, juce::Random& random)
{
    const auto start = (int) (startSeconds * sampleRate);
    auto previous = 0.0;
    for (int i = 0; i < (int) (0.06 * sampleRate); ++i)
    {
        const auto t = i / sampleRate;
        const auto noise = random.nextDouble() * 2.0 - 1.0;
        const auto highpassed = noise - previous; // a first difference leaves the top end
        previous = noise;
        // exp(-60 t) falls to about 2.7 % by the end of the 60 ms burst.
        const auto sample = level * highpassed * std::exp (-t * 60.0);
        loop.add (start + i, sample * 0.8, sample);
    }
}

/** A detuned saw voice through a one-pole low-pass, with a short attack and release. */
void addSaw (Loop& loop, double startSeconds, double lengthSeconds, int note, double level,
             double brightness, double pan)
{
    // The start and length are rounded down to whole frames.
    const auto start = (int) (startSeconds * sampleRate);
    const auto length = (int) (lengthSeconds * sampleRate);
    const auto frequency = midiToHz (note);
    // One-pole coefficient for a cutoff of `brightness` Hz: for 700 Hz, 1 - exp(-2π · 700 / 44100)
    // is about 0.095.
    const auto cutoff = 1.0 - std::exp (-twoPi * brightness / sampleRate);
    // The two saw phases start apart so the detuned voices do not begin in step.
    double phases[2] = { 0.0, 0.37 };
    auto filtered = 0.0;
    // Runs 50 ms past the note's length so the release can play out.
    for (int i = 0; i < length + (int) (0.05 * sampleRate); ++i)
    {
        auto raw = 0.0;
        for (int v = 0; v < 2; ++v)
        {
            // Phases count cycles from 0 to 1; one voice runs 0.3 % flat and the other 0.3 %
            // sharp, which makes the two beat against each other.
            phases[v] += frequency * (v == 0 ? 0.997 : 1.003) / sampleRate;
            phases[v] -= std::floor (phases[v]);
            // Each phase becomes a ramp from -1 to 1, so two of them sum to -2..2, and the 0.5
            // below brings that back to -1..1.
            raw += 2.0 * phases[v] - 1.0;
        }
        filtered += cutoff * (0.5 * raw - filtered);
        // A linear fade-in over the first 10 ms.
        const auto attack = std::min (1.0, i / (0.01 * sampleRate));
        // After the note ends the level decays with a 10 ms time constant, reaching about exp(-5),
        // under 1 %, at the end of the 50 ms tail.
        const auto release = i < length ? 1.0 : std::exp (-(i - length) / (0.01 * sampleRate));
        const auto sample = level * filtered * attack * release;
        // `pan` runs from -1 to 1: -0.4 gives the left channel 1.4 times the sample and the right
        // 0.6 times.
        loop.add (start + i, sample * (1.0 - pan), sample * (1.0 + pan));
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ovlo-demo-loop OUT.wav\n";
        return 2;
    }

    const auto beats = bars * 4;
    // 32 beats · 0.5 s · 44100 Hz = 705600 frames.
    Loop loop ((int) (beats * secondsPerBeat * sampleRate));
    // A fixed seed keeps the snare and hat noise the same on every run, and so the written file as
    // well.
    juce::Random random (2024);

    // Sixteen eighth-note steps, that is two bars; the step index below wraps every 16 eighths, so
    // the line plays four times across the eight bars.
    const int bassLine[] = { 36, 36, 48, 36, 39, 39, 51, 39, 41, 41, 53, 41, 34, 34, 46, 43 };
    // One chord per bar, repeating every four bars.
    const std::vector<std::vector<int>> chords {
        { 60, 63, 67, 70 }, { 58, 63, 67, 70 }, { 56, 60, 63, 68 }, { 58, 62, 65, 70 }
    };

    for (int beat = 0; beat < beats; ++beat)
    {
        const auto t = beat * secondsPerBeat;
        addKick (loop, t);
        if (beat % 2 == 1)
            addSnare (loop, t, random);
        for (int eighth = 0; eighth < 2; ++eighth)
            addHat (loop, t + eighth * secondsPerBeat / 2, eighth == 0 ? 0.25 : 0.15, random);

        for (int eighth = 0; eighth < 2; ++eighth)
        {
            // Counts eighths from the start: on beat 9 the second eighth is 19, and 19 % 16 = 3
            // picks note 36.
            const auto step = (beat * 2 + eighth) % 16;
            // Each bass note lasts 80 % of an eighth (0.2 s), plus the 50 ms release added inside
            // addSaw.
            addSaw (loop, t + eighth * secondsPerBeat / 2, secondsPerBeat / 2 * 0.8, bassLine[step],
                    0.35, 700.0, 0.0);
        }

        // Chords start on the first beat of each bar and hold for 95 % of the bar.
        if (beat % 4 == 0)
        {
            // The bar number modulo four: beat 20 is bar 5, which picks chord 1.
            const auto& chord = chords[(size_t) ((beat / 4) % 4)];
            for (size_t v = 0; v < chord.size(); ++v)
                addSaw (loop, t, 4 * secondsPerBeat * 0.95, chord[v], 0.08, 2500.0,
                        v % 2 == 0 ? -0.4 : 0.4);
        }
    }

    // Starting just above zero keeps the division below finite even if the mix is silent.
    auto peak = 1.0e-9;
    for (size_t i = 0; i < loop.left.size(); ++i)
        peak = std::max ({ peak, std::abs (loop.left[i]), std::abs (loop.right[i]) });

    juce::AudioBuffer<float> buffer (2, (int) loop.left.size());
    // Scales the loudest sample to 0.7 of full scale.
    const auto normalise = 0.7 / peak;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, (float) (loop.left[(size_t) i] * normalise));
        buffer.setSample (1, i, (float) (loop.right[(size_t) i] * normalise));
    }

    // A relative path is resolved from the current working directory.
    const juce::File outFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // JUCE's FileOutputStream writes from the end of an existing file, so the old file is removed
    // to have it replaced.
    outFile.deleteFile();
    juce::WavAudioFormat wav;
    // 24-bit stereo WAV at the loop's rate, with no metadata.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (outFile), sampleRate, 2, 24, {}, 0));
    // A writer that cannot be created and a failed write both end with status 1.
    if (writer == nullptr
        || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
    {
        std::cerr << "ovlo-demo-loop: cannot write " << outFile.getFullPathName() << "\n";
        return 1;
    }
    // The length in seconds: 705600 / 44100 = 16.
    std::cout << "Demo loop: " << outFile.getFullPathName() << " (" << bars << " bars at " << bpm
              << " BPM, " << buffer.getNumSamples() / sampleRate << " s)\n";
    return 0;
}
