#pragma once

// A CLAP host of this project's own, written against the CLAP headers alone:
// it opens the built Murel.clap as a DAW does (dlopen or LoadLibraryW,
// clap_entry, the plug-in factory), processes on an audio thread of its own and makes exactly
// the calls a test asks for, careless ones included.
#include <clap/clap.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace RawClap
{
/** The built module, or the one MUREL_RAW_CLAP_MODULE names. */
std::string modulePath();

/** The module's entry, opened and initialised once per process. */
const clap_plugin_entry_t& entry (const std::string& modulePath);
const clap_plugin_factory_t& factory (const std::string& modulePath);

/** What the host offers the plug-in to run its editor's messages. */
enum class Loop
{
    none,
    timer,
    fd,
    timerAndFd
};

/** A thread that runs what it is given, one call at a time, and waits. */
class AudioThread
{
public:
    AudioThread();
    ~AudioThread();
    void run (const std::function<void()>& fn);
    std::thread::id id() const { return thread.get_id(); }

private:
    std::mutex lock;
    std::condition_variable wake, done;
    const std::function<void()>* job = nullptr;
    bool quit = false;
    std::thread thread;
};

/** A parameter change at a sample of the block. */
struct ParamEvent
{
    uint32_t time;
    clap_id id;
    double value;
};

/** An output event the plug-in pushed. */
struct OutEvent
{
    uint16_t type;
    clap_id id;
    double value;
};

/** One plug-in instance with a host of its own. */
class Instance
{
public:
    explicit Instance (const std::string& modulePath, Loop loop = Loop::timerAndFd,
                       const char* pluginId = "audio.tarvo.murel");
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    bool activate (double sampleRate, uint32_t maxBlock);
    void deactivate();

    /** Processes left/right (right may be empty for mono) in place as one
        block with these events, on the audio thread.
    */
    clap_process_status process (std::vector<float>& left, std::vector<float>& right,
                                 const std::vector<ParamEvent>& events = {}, const std::vector<clap_event_header_t*>& raw = {});

    /** The watch counts of the last process call, the plug-in's side only. */
    int lastAllocations = 0, lastLocks = 0;
    bool watch = false;

    double value (clap_id id) const;
    void flush (const std::vector<ParamEvent>& events = {});

    std::vector<char> saveState (size_t chunk = 4096);
    bool loadState (const std::vector<char>& bytes, size_t chunk = 4096);

    /** Runs the host's side of the message loop for a while: its timer, the
        plug-in's file descriptors and the main-thread callback it asked
        for, as a host's main loop does.
    */
    void pumpFor (int milliseconds);

    const clap_plugin_t* plugin = nullptr;
    clap_host_t host {};
    Loop loop;
    AudioThread audioThread;
    std::thread::id mainThread = std::this_thread::get_id();

    // What the plug-in told the host.
    std::atomic<int> rescans { 0 }, flushRequests { 0 }, tailChanges { 0 }, resizeRequests { 0 }, dirtyMarks { 0 };
    std::atomic<bool> callbackRequested { false };
    std::atomic<uint32_t> requestedWidth { 0 }, requestedHeight { 0 };
    std::vector<OutEvent> outEvents;
    std::vector<int> fds;
    std::vector<clap_id> timers;
    std::atomic<int> wrongThreadCalls { 0 };

private:
    bool active = false;
};
} // namespace RawClap
