// The built Standalone on desktops of their own (Xvfb, openbox and, where a
// case asks, a settings daemon or an X resource) at 1x and 2x: the window
// opens at the desktop's scale, on the screen, drawn sharp at that scale.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace
{
using namespace std::chrono_literals;

/** A child process, ended and reaped when this goes. */
class Child
{
public:
    Child (std::vector<std::string> args, const std::vector<std::string>& extraEnv, int displayFd = -1)
    {
        // The given variables in place of the inherited ones of the same names.
        std::vector<std::string> env (extraEnv);
        for (auto** e = environ; *e != nullptr; ++e)
        {
            const std::string variable (*e);
            const auto name = variable.substr (0, variable.find ('=') + 1);
            if (std::none_of (extraEnv.begin(), extraEnv.end(), [&] (const auto& x) { return x.rfind (name, 0) == 0; }))
                env.push_back (variable);
        }

        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        if (displayFd >= 0)
            posix_spawn_file_actions_adddup2 (&actions, displayFd, 3);
        if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~Child()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }

    Child (const Child&) = delete;
    Child& operator= (const Child&) = delete;

    bool started() const { return pid > 0; }

    /** Waits for it to end by itself (a one-shot tool). */
    int wait()
    {
        int status = 0;
        waitpid (std::exchange (pid, -1), &status, 0);
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

private:
    pid_t pid = -1;
};

/** How one case's desktop asks for its scale. */
struct Case
{
    const char* name;
    int screenWidth, screenHeight;
    std::vector<std::string> environment; // for the app, GDK_SCALE=...
    std::optional<int> windowScalingFactor; // published by xsettingsd
    std::optional<int> xftDpi;              // set with xrdb
    int expectedScale;
    bool fitsTheScreen;
};

/** What a case's desktop showed of the app's window. */
struct Seen
{
    int x = 0, y = 0, width = 0, height = 0; // the app's own window, on the root
    int frameTop = 0, frameLeft = 0;         // the window manager's frame round it
    XImage* image = nullptr;
    std::string failure; // why there is no image
};

bool haveTool (const char* name)
{
    return std::system ((std::string ("command -v ") + name + " > /dev/null 2>&1").c_str()) == 0;
}

Window findWindowNamed (Display* display, Window window, const char* name)
{
    // The title in whichever encoding the window set it (the framework's is UTF-8).
    XTextProperty title {};
    if (XGetWMName (display, window, &title) != 0 && title.value != nullptr)
    {
        const bool same = std::string (reinterpret_cast<const char*> (title.value), title.nitems) == name;
        XFree (title.value);
        if (same)
            return window;
    }

    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findWindowNamed (display, children[i], name);
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

/** A property of a window as bytes, empty where it has none. */
std::string property (Display* display, Window window, const char* name, Atom type)
{
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty (display, window, XInternAtom (display, name, False), 0, 1 << 16, False, type,
                            &actualType, &format, &count, &after, &data) == Success
        && data != nullptr && actualType != 0)
        value.assign (reinterpret_cast<const char*> (data), count * (format == 32 ? sizeof (long) : (size_t) format / 8));
    if (data != nullptr)
        XFree (data);
    return value;
}

Window windowProperty (Display* display, Window window, const char* name)
{
    const auto value = property (display, window, name, XA_WINDOW);
    return value.size() == sizeof (long) ? (Window) *reinterpret_cast<const long*> (value.data()) : 0;
}

/** Polls until ready() holds; false after the time given. */
template <typename Ready>
bool waitFor (Ready ready, std::chrono::milliseconds limit = 30s)
{
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;)
    {
        if (ready())
            return true;
        std::this_thread::sleep_for (20ms);
    }
    return ready();
}

/** Brings up the case's desktop, opens the Standalone on it and looks. */
Seen look (const Case& c, const std::filesystem::path& work)
{
    Seen seen;
    int fds[2];
    if (pipe (fds) != 0)
        return seen;

    const auto screen = std::to_string (c.screenWidth) + "x" + std::to_string (c.screenHeight) + "x24";
    // Without -noreset the server forgets the root's properties (the X
    // resources among them) whenever its last client leaves, as xrdb may be.
    Child server ({ "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset" }, {}, fds[1]);
    close (fds[1]);
    std::string number;
    char ch;
    while (read (fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    close (fds[0]);
    if (! server.started() || number.empty())
    {
        seen.failure = "Xvfb did not start";
        return seen;
    }

    const auto displayName = ":" + number;
    const std::vector<std::string> onDisplay { "DISPLAY=" + displayName };

    auto* display = XOpenDisplay (displayName.c_str());
    if (display == nullptr)
    {
        seen.failure = "cannot open " + displayName;
        return seen;
    }
    const std::unique_ptr<Display, int (*) (Display*)> closeDisplay (display, XCloseDisplay);
    const auto root = DefaultRootWindow (display);

    // Windows come and go while the tree is walked.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // The desktop is whole before the app starts, as a session's is: the
    // window manager has announced itself and published the work area (the
    // framework reads its displays' scale only once that is there).
    Child windowManager ({ "openbox" }, onDisplay);
    if (! waitFor (
            [&]
            {
                const auto check = windowProperty (display, root, "_NET_SUPPORTING_WM_CHECK");
                return check != 0 && windowProperty (display, check, "_NET_SUPPORTING_WM_CHECK") == check
                       && ! property (display, root, "_NET_WORKAREA", XA_CARDINAL).empty();
            }))
    {
        seen.failure = "openbox did not come up";
        return seen;
    }

    std::optional<Child> settings;
    if (c.windowScalingFactor)
    {
        const auto conf = work / "xsettingsd.conf";
        std::ofstream (conf) << "Gdk/WindowScalingFactor " << *c.windowScalingFactor << "\n";
        settings.emplace (std::vector<std::string> { "xsettingsd", "-c", conf.string() }, onDisplay);

        const auto selection = XInternAtom (display, "_XSETTINGS_S0", False);
        if (! waitFor (
                [&]
                {
                    const auto owner = XGetSelectionOwner (display, selection);
                    return owner != 0 && ! property (display, owner, "_XSETTINGS_SETTINGS", AnyPropertyType).empty();
                }))
        {
            seen.failure = "xsettingsd did not publish its settings";
            return seen;
        }
    }

    if (c.xftDpi)
    {
        const auto resources = work / "resources";
        std::ofstream (resources) << "Xft.dpi: " << *c.xftDpi << "\n";
        if (Child ({ "xrdb", "-merge", resources.string() }, onDisplay).wait() != 0
            || property (display, root, "RESOURCE_MANAGER", XA_STRING).find ("Xft.dpi:") == std::string::npos)
        {
            seen.failure = "xrdb did not set Xft.dpi";
            return seen;
        }
    }

    auto environment = onDisplay;
    environment.push_back ("HOME=" + (work / "home").string());
    environment.insert (environment.end(), c.environment.begin(), c.environment.end());
    std::filesystem::create_directories (work / "home");
    Child app ({ MUREL_STANDALONE_PATH }, environment);

    // The window, framed by the window manager, once its size and place have
    // settled (the editor fits itself and the window is centred after it
    // opens): the same for a second on end.
    Window window = 0;
    XWindowAttributes last {};
    std::string extents;
    int steady = 0;
    for (int i = 0; i < 300 && steady < 10; ++i)
    {
        std::this_thread::sleep_for (100ms);
        if (window == 0)
            window = findWindowNamed (display, root, "Murel");
        XWindowAttributes now {};
        if (window == 0 || XGetWindowAttributes (display, window, &now) == 0 || now.map_state != IsViewable)
            continue;
        // _NET_FRAME_EXTENTS: left, right, top, bottom.
        const auto nowExtents = property (display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
        if (nowExtents.size() != 4 * sizeof (long))
            continue;
        Window child;
        XTranslateCoordinates (display, window, root, 0, 0, &now.x, &now.y, &child);
        const auto same = now.x == last.x && now.y == last.y && now.width == last.width && now.height == last.height
                          && nowExtents == extents;
        steady = same ? steady + 1 : 0;
        last = now;
        extents = nowExtents;
    }

    if (window == 0 || steady < 10)
    {
        seen.failure = window == 0 ? "the window did not open" : "the window did not settle in its frame";
        return seen;
    }

    seen.x = last.x;
    seen.y = last.y;
    seen.width = last.width;
    seen.height = last.height;
    const auto* frame = reinterpret_cast<const long*> (extents.data());
    seen.frameLeft = (int) frame[0];
    seen.frameTop = (int) frame[2];

    // Only what is on the screen can be read.
    const auto visibleWidth = std::min (last.width, DisplayWidth (display, DefaultScreen (display)) - last.x);
    const auto visibleHeight = std::min (last.height, DisplayHeight (display, DefaultScreen (display)) - last.y);
    if (visibleWidth > 0 && visibleHeight > 0)
        seen.image = XGetImage (display, window, 0, 0, (unsigned) visibleWidth, (unsigned) visibleHeight, AllPlanes, ZPixmap);
    if (seen.image == nullptr)
        seen.failure = "the window could not be read";
    return seen;
}

unsigned long pixel (XImage* image, int x, int y) { return XGetPixel (image, x, y) & 0xffffff; }

const std::vector<Case> cases {
    { "Plain", 2560, 1600, {}, {}, {}, 1, true },
    { "GdkScale", 2560, 1600, { "GDK_SCALE=2" }, {}, {}, 2, true },
    { "SettingsDaemon", 2560, 1600, {}, 2, {}, 2, true },
    { "XftDpi", 2560, 1600, {}, {}, 192, 2, true },
    // GTK's order: the variable wins over the daemon.
    { "GdkScaleOverTheDaemon", 2560, 1600, { "GDK_SCALE=1" }, 2, {}, 1, true },
    { "DaemonOverXftDpi", 2560, 1600, {}, 1, 192, 1, true },
    // 512 pixels high at 2x: not even the narrowest window fits, so its top does.
    { "SettingsDaemonOnASmallScreen", 1280, 1024, {}, 2, {}, 2, false },
};

void PrintTo (const Case& c, std::ostream* out) { *out << c.name; }

class StandaloneScale : public ::testing::TestWithParam<Case>
{
};

TEST_P (StandaloneScale, OpensAtTheDesktopsScaleOnTheScreenAndSharp)
{
    for (const auto* tool : { "Xvfb", "openbox", "xsettingsd", "xrdb" })
        if (! haveTool (tool))
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh)";

    const auto& c = GetParam();
    const auto work = std::filesystem::path (MUREL_TEST_WORK_DIR) / c.name;
    std::filesystem::remove_all (work);
    std::filesystem::create_directories (work);

    const auto seen = look (c, work);
    SCOPED_TRACE (::testing::Message() << "window " << seen.width << "x" << seen.height << " at (" << seen.x << ", "
                                       << seen.y << "), frame left " << seen.frameLeft << ", top " << seen.frameTop);
    ASSERT_NE (seen.image, nullptr) << seen.failure;
    const auto s = c.expectedScale;

    // The title bar and the editor's buttons on the screen; the whole window
    // where there is room for it.
    EXPECT_GE (seen.y - seen.frameTop, 0);
    EXPECT_GE (seen.x - seen.frameLeft, 0);
    if (c.fitsTheScreen)
    {
        EXPECT_LE (seen.x + seen.width, c.screenWidth);
        EXPECT_LE (seen.y + seen.height, c.screenHeight);
    }

    // The stored width (the default, 200) where the screen has room for the
    // editor at it, the narrowest (150) where it has not, in physical pixels.
    EXPECT_EQ (seen.width, (c.fitsTheScreen ? 200 : 150) * s);

    // Drawn at the scale, not stretched to it: the page's 1-pixel outline is
    // s pixels wide in one colour, with the page's fill right beside it...
    const auto outline = pixel (seen.image, 0, 300 * s);
    const auto fill = pixel (seen.image, s, 300 * s);
    EXPECT_NE (outline, fill);
    for (int y = 100 * s; y < std::min (400 * s, seen.image->height); y += 7)
    {
        for (int x = 0; x < s; ++x)
            ASSERT_EQ (pixel (seen.image, x, y), outline) << "at (" << x << ", " << y << ")";
        ASSERT_EQ (pixel (seen.image, s, y), fill) << "at (" << s << ", " << y << ")";
    }

    // ...and the curves' smoothed edges are as fine as the screen's pixels:
    // a drawing made at 1x and enlarged would repeat every pixel in s x s blocks.
    if (s > 1)
    {
        int finerThanABlock = 0;
        for (int y = 0; y + s <= std::min (450 * s, seen.image->height); y += s)
            for (int x = 0; x + s <= seen.image->width; x += s)
                for (int dy = 0; dy < s; ++dy)
                    for (int dx = 0; dx < s; ++dx)
                        if (pixel (seen.image, x + dx, y + dy) != pixel (seen.image, x, y))
                        {
                            ++finerThanABlock;
                            dx = dy = s;
                        }
        EXPECT_GT (finerThanABlock, 200);
    }

    XDestroyImage (seen.image);
}

INSTANTIATE_TEST_SUITE_P (Desktops,
                          StandaloneScale,
                          ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });
} // namespace
