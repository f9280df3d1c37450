/*
 * Moves chunks through three queues: the reader takes from empty and puts into filled, the caller
 * moves them on to done, and the writer returns them to empty. One mutex guards the queues and
 * flags, and one condition variable serves all waiting threads. The caller should loop on next()
 * and processed() until next() gives null, then call finish().
 */
#include "ChunkPipeline.h"

#include <algorithm>

namespace MurelRender
{
ChunkPipeline::ChunkPipeline (int numChannels, int chunkSize, juce::int64 totalLength, Fill fill, Drain drain)
{
    for (auto& chunk : chunks)
    {
        chunk.audio.setSize (numChannels, chunkSize);
        empty.push_back (&chunk);
    }

    // The threads start only once empty is stocked, since the pushes above take no lock.
    reader = std::thread ([this, totalLength, chunkSize, fill = std::move (fill)]
                          { readAll (totalLength, chunkSize, fill); });
    writer = std::thread ([this, drain = std::move (drain)] { writeAll (drain); });
}

ChunkPipeline::~ChunkPipeline()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    changed.notify_all();

    for (auto* thread : {&reader, &writer})
        if (thread->joinable())
            thread->join();
}

ChunkPipeline::Chunk* ChunkPipeline::next() { return take (filled, allFilled); }

void ChunkPipeline::processed (Chunk* chunk) { put (done, chunk); }

bool ChunkPipeline::finish()
{
    // Lets the writer empty done and then stop. The reader is joined as well, so chunks still
    // unclaimed in filled could leave it waiting for an empty one.
    close (allProcessed);

    for (auto* thread : {&reader, &writer})
        if (thread->joinable())
            thread->join();

    const std::lock_guard<std::mutex> guard (lock);
    return ! failed;
}

ChunkPipeline::Chunk* ChunkPipeline::take (Queue& queue, const bool& closed)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [&] { return failed || stopping || ! queue.empty() || closed; });

    // Failure or stopping wins over chunks still queued, whereas a closed queue is emptied first.
    if (failed || stopping || queue.empty())
        return nullptr;

    auto* chunk = queue.front();
    queue.pop_front();
    return chunk;
}

void ChunkPipeline::put (Queue& queue, Chunk* chunk)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.push_back (chunk);
    }

    // Threads waiting on different queues share the condition, so waking just one might pick the
    // wrong one.
    changed.notify_all();
}

void ChunkPipeline::close (bool& closed)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        closed = true;
    }

    changed.notify_all();
}

void ChunkPipeline::fail()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        failed = true;
    }

    changed.notify_all();
}

void ChunkPipeline::readAll (juce::int64 totalLength, int chunkSize, const Fill& fill)
{
    // The empty queue is never closed: the reader stops when it has read everything.
    const bool never = false;

    for (juce::int64 position = 0; position < totalLength; position += chunkSize)
    {
        auto* chunk = take (empty, never);

        if (chunk == nullptr)
            return;

        chunk->position = position;
        // With 10000 samples and chunks of 4096, the last chunk starts at 8192 and holds 1808.
        chunk->numSamples = static_cast<int> (std::min (static_cast<juce::int64> (chunkSize), totalLength - position));

        if (! fill (*chunk))
        {
            fail();
            return;
        }

        put (filled, chunk);
    }

    close (allFilled);
}

void ChunkPipeline::writeAll (const Drain& drain)
{
    while (auto* chunk = take (done, allProcessed))
    {
        if (! drain (*chunk))
        {
            fail();
            return;
        }

        // Only after draining, because the reader may overwrite the chunk as soon as it is back in
        // empty.
        put (empty, chunk);
    }
}
} // namespace MurelRender
