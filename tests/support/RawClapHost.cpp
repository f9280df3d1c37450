#include "support/RawClapHost.h"
#include "support/RawModule.h"

#if MUREL_RAW_CLAP_WATCH
    #include "support/AllocationWatch.h"
    #include "support/LockWatch.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#ifndef _WIN32
    #include <poll.h>
#endif

namespace RawClap
{
namespace
{
[[noreturn]] void fail (const std::string& what)
{
    std::fprintf (stderr, "raw CLAP host: %s\n", what.c_str());
    std::abort();
}

Instance& of (const clap_host_t* host) { return *static_cast<Instance*> (host->host_data); }

struct InEvents
{
    std::vector<clap_event_param_value_t> values;
    std::vector<const clap_event_header_t*> order;
    clap_input_events_t list { this,
                               [] (const clap_input_events_t* l) { return (uint32_t) static_cast<const InEvents*> (l->ctx)->order.size(); },
                               [] (const clap_input_events_t* l, uint32_t i)
                               {
                                   auto& self = *static_cast<const InEvents*> (l->ctx);
                                   return i < self.order.size() ? self.order[i] : nullptr;
                               } };

    InEvents (const std::vector<ParamEvent>& events, const std::vector<clap_event_header_t*>& raw)
    {
        values.reserve (events.size());
        for (const auto& e : events)
        {
            clap_event_param_value_t v {};
            v.header = { sizeof (v), e.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            v.param_id = e.id;
            v.note_id = -1;
            v.port_index = v.channel = v.key = -1;
            v.value = e.value;
            values.push_back (v);
        }
        for (const auto& v : values)
            order.push_back (&v.header);
        for (auto* r : raw)
            order.push_back (r);
        std::stable_sort (order.begin(), order.end(), [] (auto* a, auto* b) { return a->time < b->time; });
    }
};

struct OutList
{
    std::vector<OutEvent> events;
    clap_output_events_t list { this, [] (const clap_output_events_t* l, const clap_event_header_t* e)
                                {
                                    auto& self = *static_cast<OutList*> (l->ctx);
                                    if (e->space_id != CLAP_CORE_EVENT_SPACE_ID)
                                        return true;
                                    if (e->type == CLAP_EVENT_PARAM_VALUE)
                                    {
                                        const auto& v = *reinterpret_cast<const clap_event_param_value_t*> (e);
                                        self.events.push_back ({ e->type, v.param_id, v.value });
                                    }
                                    else if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END)
                                        self.events.push_back ({ e->type, reinterpret_cast<const clap_event_param_gesture_t*> (e)->param_id, 0.0 });
                                    return true;
                                } };
};

struct ChunkedIn
{
    const std::vector<char>& bytes;
    size_t chunk, position = 0;
    clap_istream_t stream { this, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
                            {
                                auto& self = *static_cast<ChunkedIn*> (s->ctx);
                                const auto n = std::min<uint64_t> ({ size, self.chunk, self.bytes.size() - self.position });
                                if (n > 0) // an empty state's data() may be null
                                    std::memcpy (buffer, self.bytes.data() + self.position, n);
                                self.position += n;
                                return (int64_t) n;
                            } };
};

struct ChunkedOut
{
    std::vector<char> bytes;
    size_t chunk;
    clap_ostream_t stream { this, [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t
                            {
                                auto& self = *static_cast<ChunkedOut*> (s->ctx);
                                const auto n = std::min<uint64_t> (size, self.chunk);
                                self.bytes.insert (self.bytes.end(), static_cast<const char*> (buffer), static_cast<const char*> (buffer) + n);
                                return (int64_t) n;
                            } };
};

const clap_host_params_t hostParams {
    [] (const clap_host_t* h, clap_param_rescan_flags) { ++of (h).rescans; },
    [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [] (const clap_host_t* h) { ++of (h).flushRequests; },
};
const clap_host_state_t hostState { [] (const clap_host_t* h)
                                    {
                                        auto& self = of (h);
                                        if (std::this_thread::get_id() != self.mainThread)
                                            ++self.wrongThreadCalls;
                                        ++self.dirtyMarks;
                                    } };
const clap_host_tail_t hostTail { [] (const clap_host_t* h) { ++of (h).tailChanges; } };
const clap_host_gui_t hostGui {
    [] (const clap_host_t*) {},
    [] (const clap_host_t* h, uint32_t w, uint32_t height)
    {
        of (h).requestedWidth = w;
        of (h).requestedHeight = height;
        ++of (h).resizeRequests;
        return true;
    },
    [] (const clap_host_t*) { return false; },
    [] (const clap_host_t*) { return false; },
    [] (const clap_host_t*, bool) {},
};
const clap_host_thread_check_t hostThreadCheck {
    [] (const clap_host_t* h) { return std::this_thread::get_id() == of (h).mainThread; },
    [] (const clap_host_t* h) { return std::this_thread::get_id() == of (h).audioThread.id(); },
};
const clap_host_timer_support_t hostTimers {
    [] (const clap_host_t* h, uint32_t, clap_id* id)
    {
        auto& self = of (h);
        if (std::this_thread::get_id() != self.mainThread)
            ++self.wrongThreadCalls;
        *id = (clap_id) (100 + self.timers.size());
        self.timers.push_back (*id);
        return true;
    },
    [] (const clap_host_t* h, clap_id id)
    {
        auto& t = of (h).timers;
        const auto found = std::find (t.begin(), t.end(), id);
        if (found == t.end())
            return false;
        t.erase (found);
        return true;
    },
};
const clap_host_posix_fd_support_t hostFds {
    [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t)
    {
        auto& self = of (h);
        if (std::this_thread::get_id() != self.mainThread)
            ++self.wrongThreadCalls;
        self.fds.push_back (fd);
        return true;
    },
    [] (const clap_host_t*, int, clap_posix_fd_flags_t) { return true; },
    [] (const clap_host_t* h, int fd)
    {
        auto& f = of (h).fds;
        const auto found = std::find (f.begin(), f.end(), fd);
        if (found == f.end())
            return false;
        f.erase (found);
        return true;
    },
};
} // namespace

std::string modulePath()
{
    if (const auto* other = std::getenv ("MUREL_RAW_CLAP_MODULE"))
        return other;
    return MUREL_CLAP_MODULE;
}

const clap_plugin_entry_t& entry (const std::string& path)
{
    static std::map<std::string, const clap_plugin_entry_t*> opened;
    auto& found = opened[path];
    if (found == nullptr)
    {
        std::string error;
        auto* module = RawModule::open (path, error);
        if (module == nullptr)
            fail ("cannot open " + path + ": " + error);
        found = static_cast<const clap_plugin_entry_t*> (RawModule::symbol (module, "clap_entry"));
        if (found == nullptr || ! clap_version_is_compatible (found->clap_version) || ! found->init (path.c_str()))
            fail ("no usable clap_entry in " + path);
    }
    return *found;
}

const clap_plugin_factory_t& factory (const std::string& path)
{
    const auto* f = static_cast<const clap_plugin_factory_t*> (entry (path).get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (f == nullptr)
        fail ("no plug-in factory in " + path);
    return *f;
}

//==============================================================================
AudioThread::AudioThread()
    : thread ([this]
              {
                  std::unique_lock<std::mutex> l (lock);
                  for (;;)
                  {
                      wake.wait (l, [this] { return job != nullptr || quit; });
                      if (quit)
                          return;
                      (*job)();
                      job = nullptr;
                      done.notify_all();
                  }
              })
{
}

AudioThread::~AudioThread()
{
    {
        std::lock_guard<std::mutex> l (lock);
        quit = true;
    }
    wake.notify_all();
    thread.join();
}

void AudioThread::run (const std::function<void()>& fn)
{
    std::unique_lock<std::mutex> l (lock);
    job = &fn;
    wake.notify_all();
    done.wait (l, [this] { return job == nullptr; });
}

//==============================================================================
Instance::Instance (const std::string& path, Loop hostLoop, const char* pluginId) : loop (hostLoop)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Murel raw host";
    host.vendor = "Murel tests";
    host.url = "";
    host.version = "1";
    host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
    {
        const auto& self = of (h);
        const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };
        if (is (CLAP_EXT_PARAMS))
            return &hostParams;
        if (is (CLAP_EXT_TAIL))
            return &hostTail;
        if (is (CLAP_EXT_STATE))
            return &hostState;
        if (is (CLAP_EXT_GUI))
            return &hostGui;
        if (is (CLAP_EXT_THREAD_CHECK))
            return &hostThreadCheck;
        if (is (CLAP_EXT_TIMER_SUPPORT) && (self.loop == Loop::timer || self.loop == Loop::timerAndFd))
            return &hostTimers;
#ifndef _WIN32 // a Windows host has no file descriptors to offer
        if (is (CLAP_EXT_POSIX_FD_SUPPORT) && (self.loop == Loop::fd || self.loop == Loop::timerAndFd))
            return &hostFds;
#endif
        return nullptr;
    };
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t* h) { of (h).callbackRequested = true; };

    plugin = factory (path).create_plugin (&factory (path), &host, pluginId);
    if (plugin != nullptr && ! plugin->init (plugin))
        fail ("the plug-in does not initialise");
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;
    deactivate();
    plugin->destroy (plugin);
}

bool Instance::activate (double sampleRate, uint32_t maxBlock)
{
    if (! plugin->activate (plugin, sampleRate, 1, maxBlock))
        return false;
    active = true;
    bool started = false;
    audioThread.run ([&] { started = plugin->start_processing (plugin); });
    return started;
}

void Instance::deactivate()
{
    if (! active)
        return;
    audioThread.run ([&] { plugin->stop_processing (plugin); });
    plugin->deactivate (plugin);
    active = false;
}

clap_process_status Instance::process (std::vector<float>& left, std::vector<float>& right, const std::vector<ParamEvent>& events,
                                       const std::vector<clap_event_header_t*>& raw)
{
    float* channels[] { left.data(), right.data() };
    clap_audio_buffer_t buffer {};
    buffer.data32 = channels;
    buffer.channel_count = right.empty() ? 1 : 2;
    auto output = buffer; // in place, as many hosts do

    InEvents in (events, raw);
    OutList out;
    out.events.reserve (64);

    clap_process_t data {};
    data.steady_time = -1;
    data.frames_count = (uint32_t) left.size();
    data.audio_inputs = &buffer;
    data.audio_outputs = &output;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    data.in_events = &in.list;
    data.out_events = &out.list;

    clap_process_status status = CLAP_PROCESS_ERROR;
    audioThread.run ([&]
                     {
#if MUREL_RAW_CLAP_WATCH
                         if (! watch)
#endif
                         {
                             status = plugin->process (plugin, &data);
                             return;
                         }
#if MUREL_RAW_CLAP_WATCH
                         AllocationWatch::Scope allocations;
                         LockWatch::Scope locks;
                         status = plugin->process (plugin, &data);
                         lastAllocations = AllocationWatch::count();
                         lastLocks = LockWatch::count();
#endif
                     });
    outEvents.insert (outEvents.end(), out.events.begin(), out.events.end());
    return status;
}

double Instance::value (clap_id id) const
{
    double v = 0.0;
    if (! extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (plugin, id, &v))
        return -12345.0;
    return v;
}

void Instance::flush (const std::vector<ParamEvent>& events)
{
    InEvents in (events, {});
    OutList out;
    extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (plugin, &in.list, &out.list);
    outEvents.insert (outEvents.end(), out.events.begin(), out.events.end());
}

std::vector<char> Instance::saveState (size_t chunk)
{
    ChunkedOut out { {}, chunk };
    if (! extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (plugin, &out.stream))
        fail ("the state does not save");
    return out.bytes;
}

bool Instance::loadState (const std::vector<char>& bytes, size_t chunk)
{
    ChunkedIn in { bytes, chunk };
    return extension<clap_plugin_state_t> (CLAP_EXT_STATE)->load (plugin, &in.stream);
}

void Instance::pumpFor (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    const auto* timerSupport = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT);
    while (std::chrono::steady_clock::now() < end)
    {
#ifdef _WIN32
        std::this_thread::sleep_for (std::chrono::milliseconds (16));
#else
        const auto* fdSupport = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT);
        std::vector<pollfd> polled;
        for (const auto fd : fds)
            polled.push_back ({ fd, POLLIN, 0 });

        if (! polled.empty())
            ::poll (polled.data(), polled.size(), 16);
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (16));

        for (const auto& p : polled)
            if ((p.revents & (POLLIN | POLLERR | POLLHUP)) != 0 && fdSupport != nullptr)
                fdSupport->on_fd (plugin, p.fd, CLAP_POSIX_FD_READ);
#endif

        for (const auto id : std::vector<clap_id> (timers))
            if (timerSupport != nullptr)
                timerSupport->on_timer (plugin, id);

        if (callbackRequested.exchange (false))
            plugin->on_main_thread (plugin);
    }
}
} // namespace RawClap
