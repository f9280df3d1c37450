#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace MurelRender
{
/** Overlaps reading, processing and writing a long render: a reader thread
    fills chunks, the caller's thread processes them in order, and a writer
    thread writes them out in the same order. A fixed set of chunks goes round
    and round, so memory stays the same for a file of any length.
*/
class ChunkPipeline
{
public:
    struct Chunk
    {
        juce::AudioBuffer<float> audio; // numSamples of it are in use
        juce::int64 position = 0;
        int numSamples = 0;
    };

    /** Fills a chunk whose position and length are set (reader thread); false on failure. */
    using Fill = std::function<bool (Chunk&)>;
    /** Writes a processed chunk (writer thread); false on failure. */
    using Drain = std::function<bool (const Chunk&)>;

    /** Starts reading at once. Every chunk but the last holds chunkSize samples. */
    ChunkPipeline (int numChannels, int chunkSize, juce::int64 totalLength, Fill fill, Drain drain);

    /** Stops both threads, whatever is left undone. */
    ~ChunkPipeline();

    /** The next filled chunk in order; null when all have been handed out, or
        once reading or writing has failed.
    */
    Chunk* next();

    /** Hands a chunk from next() on to the writer. */
    void processed (Chunk* chunk);

    /** Waits until everything handed on is written. False if reading or
        writing failed (the Fill or Drain that failed says why).
    */
    bool finish();

private:
    using Queue = std::deque<Chunk*>;

    /** Waits for a chunk in the queue; null once it is closed and empty, or on failure. */
    Chunk* take (Queue& queue, const bool& closed);
    void put (Queue& queue, Chunk* chunk);
    void close (bool& closed);
    void fail();

    void readAll (juce::int64 totalLength, int chunkSize, const Fill& fill);
    void writeAll (const Drain& drain);

    static constexpr int numChunks = 4;
    std::array<Chunk, numChunks> chunks;

    std::mutex lock;
    std::condition_variable changed;
    Queue empty, filled, done;
    bool allFilled = false, allProcessed = false, failed = false, stopping = false;

    std::thread reader, writer;

    JUCE_DECLARE_NON_COPYABLE (ChunkPipeline)
};
} // namespace MurelRender
