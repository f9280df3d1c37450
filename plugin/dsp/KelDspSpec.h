#pragma once

/** What every DSP unit is prepared with: the stream it will run on. Knob
    values are not part of it; they come with each block.
*/
struct KelDspSpec
{
    double sampleRate = 44100.0;
    int maximumBlockSize = 0; // blocks may be longer; those take a slower way to the same output
    int numChannels = 2;
};
