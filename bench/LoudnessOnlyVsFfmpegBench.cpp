// Loudness alone (every stage off): 60 s of mono speech through the
// processor, beside ffmpeg's loudnorm filter (one pass, dynamic mode, its own
// true-peak limiter) on the same file in the same run. ffmpeg's time includes
// decoding and encoding; ours is given for the processing alone and with
// reading and writing the files.
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "engine/Tessara.h"
#include "tests/engine/TessaraTestAccess.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// True if the tool started, ended within 120 seconds and returned 0. The flags of 0 ask for none
// of its output, so no pipe has to be read while waiting.
bool runTool (const juce::StringArray& args)
{
    juce::ChildProcess tool;
    return tool.start (args, 0) && tool.waitForProcessToFinish (120000) && tool.getExitCode() == 0;
}

// 60 s of espeak-ng speech as a 48 kHz 16-bit mono WAV, made once.
juce::File speechFile()
{
    static const juce::File file = [] {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("k76-loudnorm-bench");
        folder.createDirectory();
        const auto spoken = folder.getChildFile ("spoken.wav");
        const auto speech = folder.getChildFile ("speech60.wav");
        // The file stays in the temporary folder between runs, so a change to the text or the sox
        // options takes effect once speech60.wav is deleted.
        if (! speech.existsAsFile())
        {
            const char* text = "Welcome back to the show. Today we talk about recording voices at home, "
                               "about rooms, microphones and the distance to them, and about how loud a "
                               "finished episode should be. Keep the microphone a hand's width away.";
            // sox plays the speech once and repeats it 20 times, then cuts at 60 s, so the spoken
            // text must last at least about 2.9 s to fill it. A failure of either tool gives an
            // empty File, which the benchmark checks for.
            if (! runTool ({ "espeak-ng", "-w", spoken.getFullPathName(), text })
                || ! runTool ({ "sox", spoken.getFullPathName(), "-r", "48000", "-c", "1", "-b", "16", speech.getFullPathName(),
                                "repeat", "20", "trim", "0", "60" }))
                return juce::File();
        }
        return speech;
    }();
    return file;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and true has the stream deleted if no reader can
    // be made. In that case the result is a buffer of length 0.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> audio (1, reader != nullptr ? (int) reader->lengthInSamples : 0);
    if (reader != nullptr)
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
    return audio;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    // A JUCE file output stream writes at the end of an existing file, so the previous iteration's
    // result has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // Destroying the writer at the end of the function completes the file, so the caller's timing
    // includes that work.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), rate, 1, 16, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Replaces audio with the processed signal and returns the seconds spent in the block loop.
// Building and preparing the processor is left out, and a new one per call means no state passes
// between iterations.
double processLoudnessOnly (juce::AudioBuffer<float>& audio)
{
    Tessara p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    p.setBusesLayout (layout);
    for (auto id : k76::ids::stageSwitches)
        k76test::setParameter (p, id, 0.0f);
    // Set after the loop over the switches, so loudness ends up on even if that list contains it.
    k76test::setParameter (p, k76::ids::loudnessOn, 1.0f);
    p.prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    const auto start = std::chrono::steady_clock::now();
    for (int from = 0; from < audio.getNumSamples(); from += blockSize)
    {
        // The block refers to the samples of audio without copying them, so the result lands in
        // place. 60 s is exactly 5625 blocks; for other lengths std::min shortens the last one.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 1, from, std::min (blockSize, audio.getNumSamples() - from));
        p.processBlock (block, midi);
    }
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void LoudnessOnlySpeechVsFfmpegLoudnorm (benchmark::State& state)
{
    const auto input = speechFile();
    // Both checks run before the timed loop, so making the speech and probing ffmpeg cost no
    // measured time.
    if (input == juce::File() || ! runTool ({ "ffmpeg", "-nostdin", "-version" }))
    {
        state.SkipWithError ("needs espeak-ng, sox and ffmpeg");
        return;
    }
    const auto ours = input.getSiblingFile ("ours.wav");
    const auto theirs = input.getSiblingFile ("loudnorm.wav");

    double processing = 0.0, withFiles = 0.0, ffmpeg = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // Read again in every iteration, because processing overwrites the buffer.
        auto audio = readWav (input);
        processing += processLoudnessOnly (audio);
        writeWav (ours, audio);
        const auto middle = std::chrono::steady_clock::now();
        // The loudnorm filter puts out 192 kHz in dynamic mode, so -ar brings the file back to 48
        // kHz; -y replaces the last iteration's file. The time includes starting the process.
        runTool ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", input.getFullPathName(), "-af",
                   "loudnorm=I=-16:TP=-1:LRA=11", "-ar", "48000", theirs.getFullPathName() });
        const auto end = std::chrono::steady_clock::now();
        withFiles += std::chrono::duration<double> (middle - start).count();
        ffmpeg += std::chrono::duration<double> (end - middle).count();
    }

    const double n = (double) state.iterations();
    state.counters["ours_processing_s"] = processing / n;
    state.counters["ours_with_files_s"] = withFiles / n;
    state.counters["ffmpeg_loudnorm_s"] = ffmpeg / n;
    // Compares the time with files, as ffmpeg also reads and writes them; below 1 means the
    // processor was faster.
    state.counters["ours_to_ffmpeg"] = withFiles / ffmpeg;
}
} // namespace

// A fixed count of 2 keeps the library from choosing its own, as each iteration handles a minute
// of audio twice.
BENCHMARK (LoudnessOnlySpeechVsFfmpegLoudnorm)->Iterations (2)->Unit (benchmark::kMillisecond);
