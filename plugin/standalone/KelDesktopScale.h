#pragma once

#include <optional>
#include <string>

/** How much larger than at 96 dpi the user's desktop draws its windows, read
    where the framework does not look. On Linux the framework reads the
    settings daemon's window scale (XSETTINGS "Gdk/WindowScalingFactor") and
    otherwise guesses from the monitor's size; desktops and users that ask for
    a scale through GDK_SCALE or the Xft.dpi X resource go unheard.

    The order, first found wins:
    1. the GDK_SCALE environment variable, a whole number as GTK reads it;
    2. XSETTINGS "Gdk/WindowScalingFactor", the desktop's own window scale;
    3. the Xft.dpi X resource over 96, to the nearest quarter;
    4. nothing: the framework's own guess stands.

    Scales are kept within 1 to 4: a desktop that asks for less is asking
    for smaller text, not smaller windows.
*/
namespace KelDesktopScale
{
inline constexpr double minScale = 1.0;
inline constexpr double maxScale = 4.0;

/** What each source said, as text (an absent one is empty). */
struct Sources
{
    std::string gdkScale;
    std::optional<int> windowScalingFactor;
    std::string xftDpi;
};

/** The scale that the sources ask for, by the order above. */
std::optional<double> fromSources (const Sources& sources);

/** The sources as the running desktop gives them (none off Linux). */
Sources read();

/** Where the desktop asks for a scale, sets the framework's global scale
    factor so that its windows come out at that scale (the framework
    multiplies its own display scale by the global factor). Call before any
    window is made.
*/
void applyToDesktop();
} // namespace KelDesktopScale
