#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace MurelRender
{
/** One kind of file murel-render reads and writes, chosen by extension. */
struct FileFormat
{
    const char* name;             // as the user sees it: "WAV", "FLAC", ...
    juce::StringArray extensions; // without the dot
    juce::Array<int> bitDepths;   // best first; empty for a lossy format, which has none
};

/** Every format this build reads and writes: WAV and AIFF always, FLAC and
    Ogg Vorbis when the system codecs were found at build time.
*/
const juce::Array<FileFormat>& fileFormats();

/** The format a file of this name is written in, or nullptr. */
const FileFormat* fileFormatFor (const juce::File& file);

/** ".wav, .aif, .aiff, .flac or .ogg": for messages and --help. */
juce::String extensionList();

/** "a, b or c". */
juce::String joinWithOr (juce::StringArray items);

/** The framework's readers and writers for fileFormats(), WAV first. */
void registerFormats (juce::AudioFormatManager& formats);

/** A writer for the format named by target's extension, on stream. bits is
    ignored by a lossy format. Returns nullptr (and leaves stream with the
    caller) when the format cannot take this rate, channel count or depth.
*/
std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::File& target,
                                                       std::unique_ptr<juce::OutputStream>& stream,
                                                       double sampleRate,
                                                       int numChannels,
                                                       int bits);
} // namespace MurelRender
