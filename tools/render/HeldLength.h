#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace MurelRender
{
/** How many sample frames an audio file's header claims, and how many the
    file really holds. The framework's readers trust the header and pad the
    rest with silence, so a damaged or forged file would otherwise render as
    far as its header says (gigabytes from a few hundred bytes).

    The held length is learnt from the libraries that read the audio, never
    from a parse of the header here: WAV and AIFF through the framework's
    memory-mapped reader, which maps only the part of the data chunk that lies
    inside the file; FLAC and Ogg Vorbis by running the file through libFLAC or
    libvorbisfile, as the framework's reader does, and counting what they
    decode.
*/
struct HeldLength
{
    juce::int64 claimed = 0; // what the file's header says, as far as the format can say it
    juce::int64 held = 0;    // what the reader really has; never more than it will deliver

    bool isShort() const { return held < claimed; }

    /** Measures file, which reader (one of format's) has opened. Fails, with
        the reason, only when the file cannot be examined at all.
    */
    static juce::Result measure (const juce::File& file,
                                 juce::AudioFormat& format,
                                 const juce::AudioFormatReader& reader,
                                 HeldLength& result);
};
} // namespace MurelRender
