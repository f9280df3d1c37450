#include "support/TestHelpers.h"
#include "support/FakeAudioDevice.h"

#include "standalone/MurelStandaloneHolder.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Counts every heap allocation made on a thread while it is being watched, so a
// test can prove that the audio path allocates nothing.
namespace
{
thread_local bool watching = false;
std::atomic<int> allocations{0};

void* allocate (std::size_t size)
{
    if (watching)
        ++allocations;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

struct ScopedAllocationWatch
{
    ScopedAllocationWatch()
    {
        allocations = 0;
        watching = true;
    }
    ~ScopedAllocationWatch() { watching = false; }
};
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// The nothrow forms too, so that every new meets its delete in the same
// allocator: the standard library's temporary buffers (std::stable_sort) use them.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

TEST (AudioThread, ProcessBlockAllocatesNothingInEitherDesign)
{
    for (const bool dark : {false, true})
    {
        for (const int blockSize : {1, 32, 512, 4096})
        {
            MurelAudioProcessor processor;
            TestHelpers::setDark (processor, dark);
            processor.prepareToPlay (48000.0, blockSize);

            auto loud =
                TestHelpers::makeBuffer (2,
                                         blockSize,
                                         [] (int c, int i) { return 0.8f * std::sin (0.01f * (float) (i + c)); });
            auto quiet = TestHelpers::constant (2, blockSize, 0.0f);
            auto mono = TestHelpers::constant (1, blockSize, 0.1f);
            juce::MidiBuffer midi;

            {
                ScopedAllocationWatch watch;

                for (int block = 0; block < 50; ++block)
                {
                    processor.processBlock (block % 3 == 0 ? quiet : loud, midi);
                    processor.processBlock (mono, midi);
                }
            }

            EXPECT_EQ (allocations.load(), 0) << (dark ? "dark" : "light") << " at " << blockSize;
        }
    }
}

// The Standalone's whole audio path: the device's callback, the input mute,
// the framework's player and the plug-in.
TEST (AudioThread, TheStandalonesDeviceCallbackAllocatesNothingMutedOrNot)
{
    const auto settings = juce::File ("~/allocation-standalone/Murel.settings");
    MurelStandaloneHolder holder (std::make_unique<MurelAudioProcessor>(), settings);
    holder.getDeviceManager().addAudioDeviceType (
        std::make_unique<TestSupport::FakeAudioDeviceType> (juce::StringArray{"Built-in"},
                                                            juce::StringArray{"Built-in"}));
    holder.start();

    auto* device = dynamic_cast<TestSupport::FakeAudioDevice*> (holder.getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);

    const auto blockSize = TestSupport::FakeAudioDevice::blockSize;
    const auto input = TestHelpers::constant (2, blockSize, 0.5f);
    juce::AudioBuffer<float> output (2, blockSize);

    for (const bool muted : {true, false})
    {
        holder.setInputMutedByUser (muted);
        {
            ScopedAllocationWatch watch;

            for (int block = 0; block < 50; ++block)
                device->runBlock (input, output);
        }

        EXPECT_EQ (allocations.load(), 0) << (muted ? "muted" : "not muted");
    }

    settings.getParentDirectory().deleteRecursively();
}

TEST (AudioThread, AllocationCounterSeesAllocations)
{
    {
        ScopedAllocationWatch watch;
        volatile int size = 16;
        auto* p = new int[static_cast<std::size_t> (size)];
        volatile int* touch = p;
        touch[0] = 1;
        delete[] p;
    }
    EXPECT_EQ (allocations.load(), 1);
}
