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

/** Whether a window manager has taken the screen: its check window, named on the root and on itself. */
bool windowManagerRuns (Display* display)
{
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto readWindow = [&] (Window from) -> Window
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        Window found = 0;
        if (XGetWindowProperty (display, from, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
                == Success
            && data != nullptr && count == 1)
            found = *reinterpret_cast<const Window*> (data);
        if (data != nullptr)
            XFree (data);
        return found;
    };
    const auto window = readWindow (DefaultRootWindow (display));
    return window != 0 && readWindow (window) == window;
}

/** Asks until it holds, for at most half a minute. */
template <typename Condition>
bool waitFor (Display* display, Condition holds)
{
    for (int i = 0; i < 600; ++i)
    {
        if (holds (display))
            return true;
        std::this_thread::sleep_for (50ms);
    }
    return false;
}

/** Brings up the case's desktop, opens the Standalone on it and looks. */
Seen look (const Case& c, const std::filesystem::path& work)
{
    Seen seen;
    int fds[2];
    if (pipe (fds) != 0)
        return seen;

    const auto screen = std::to_string (c.screenWidth) + "x" + std::to_string (c.screenHeight) + "x24";
    Child server ({ "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp" }, {}, fds[1]);
    close (fds[1]);
    std::string number;
    char ch;
    while (read (fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    close (fds[0]);
    if (! server.started() || number.empty())
        return seen;

    const auto displayName = ":" + number;
    const std::vector<std::string> onDisplay{"DISPLAY=" + displayName};
    auto* display = XOpenDisplay (displayName.c_str());
    if (display == nullptr)
        return seen;

    // Windows come and go while the tree is walked.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // The app must find the desktop as a user's is, whole: each helper is
    // waited for until it has taken its place (on a busy machine that can
    // take seconds), not for a fixed time.
    Child windowManager ({"openbox"}, onDisplay);
    if (! waitFor (display, [] (Display* d) { return windowManagerRuns (d); }))
    {
        XCloseDisplay (display);
        return seen;
    }

    std::optional<Child> settings;
    if (c.windowScalingFactor)
    {
        const auto conf = work / "xsettingsd.conf";
        std::ofstream (conf) << "Gdk/WindowScalingFactor " << *c.windowScalingFactor << "\n";
        settings.emplace (std::vector<std::string>{"xsettingsd", "-c", conf.string()}, onDisplay);
        const auto selection = XInternAtom (display, "_XSETTINGS_S0", False);
        if (! waitFor (display, [selection] (Display* d) { return XGetSelectionOwner (d, selection) != None; }))
        {
            XCloseDisplay (display);
            return seen;
        }
    }

    if (c.xftDpi)
    {
        const auto resources = work / "resources";
        std::ofstream (resources) << "Xft.dpi: " << *c.xftDpi << "\n";
        Child ({"xrdb", "-merge", resources.string()}, onDisplay).wait();
    }

    auto environment = onDisplay;
    environment.push_back ("HOME=" + (work / "home").string());
    environment.insert (environment.end(), c.environment.begin(), c.environment.end());
    std::filesystem::create_directories (work / "home");
    Child app ({MUREL_STANDALONE_PATH}, environment);

    // The window, once its size and place have settled (the editor fits
    // itself and the window manager frames it after it opens).
    Window window = 0;
    XWindowAttributes last {};
    int steady = 0;
    for (int i = 0; i < 300 && steady < 20; ++i)
    {
        std::this_thread::sleep_for (100ms);
        if (window == 0)
            window = findWindowNamed (display, DefaultRootWindow (display), "Murel");
        XWindowAttributes now {};
        if (window == 0 || XGetWindowAttributes (display, window, &now) == 0 || now.map_state != IsViewable)
            continue;
        Window child;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &now.x, &now.y, &child);
        steady = (now.x == last.x && now.y == last.y && now.width == last.width && now.height == last.height) ? steady + 1 : 0;
        last = now;
    }

    if (window != 0 && steady >= 20)
    {
        seen.x = last.x;
        seen.y = last.y;
        seen.width = last.width;
        seen.height = last.height;

        // _NET_FRAME_EXTENTS: left, right, top, bottom.
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                                XA_CARDINAL, &type, &format, &count, &after, &data) == Success
            && data != nullptr && count == 4)
        {
            const auto* extents = reinterpret_cast<const long*> (data);
            seen.frameLeft = (int) extents[0];
            seen.frameTop = (int) extents[2];
        }
        if (data != nullptr)
            XFree (data);

        // Only what is on the screen can be read.
        const auto visible = std::min (last.height, DisplayHeight (display, DefaultScreen (display)) - last.y);
        if (visible > 0)
            seen.image = XGetImage (display, window, 0, 0, (unsigned) last.width, (unsigned) visible, AllPlanes, ZPixmap);
    }

    XCloseDisplay (display);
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
    ASSERT_NE (seen.image, nullptr) << "the window did not open and settle";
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
            for (int x = 0; x + s <= seen.width; x += s)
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
