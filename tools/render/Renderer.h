#pragma once

#include "RenderOptions.h"
#include "RunTrace.h"

#include "MurelAudioProcessor.h"

#include <functional>

namespace MurelRender
{
/** Drives a processor as a host does: bus layout, rate and block size set,
    prepareToPlay, then one processBlock per block under the callback lock,
    and releaseResources at the end.
*/
class BlockRenderer
{
public:
    BlockRenderer (MurelAudioProcessor& processor, double sampleRate, int numChannels, int maxBlockSize);
    ~BlockRenderer();

    /** Processes one block in place; it may be shorter than the maximum, as a
        host's last block often is.
    */
    void process (juce::AudioBuffer<float>& block);

private:
    MurelAudioProcessor& processor;
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (BlockRenderer)
};

/** Brings a fresh processor to the run's starting point: Light design (never
    the user's startup settings), then the --preset or the --state file (read
    by readStateFile, StateFile.h), then the explicit
    parameter values and design, which win over the state.
*/
juce::Result configureProcessor (MurelAudioProcessor& processor, const Options& options);

struct Outcome
{
    enum Code
    {
        success = 0,
        failure = 1,
        badUsage = 2,
        interrupted = 128 // plus the signal's number, as shells report it
    };

    Code code = success;
    juce::String message;       // the error, or a one-line summary on success
    juce::StringArray warnings; // things the user should know about a run that worked
    juce::int64 seed = 0;       // where the dark design's drift started
    int signal = 0;             // when interrupted: SIGINT or SIGTERM
};

using ProgressCallback = std::function<void (double fractionDone)>;

/** The whole job: read, render, write through temporary files, and put the
    results in place only when everything worked. Without a seed in the
    options it draws one and reports it in the outcome.
*/
Outcome render (const Options& options, const ProgressCallback& progress = {});
} // namespace MurelRender
