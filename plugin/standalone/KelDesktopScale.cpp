// The framework's X11 declarations (its display connection and XSETTINGS
// reader) are only in its header when asked for, before it is first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "KelDesktopScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "state/KelNumberText.h"

#include <cmath>
#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
    #include <dlfcn.h>
#endif

namespace KelDesktopScale
{
std::optional<double> fromSources (const Sources& sources)
{
    const auto limited = [] (double scale) { return juce::jlimit (minScale, maxScale, scale); };

    // GTK reads it as atol does and takes only a whole number.
    if (const auto gdkScale = KelNumberText::toInt (juce::String (sources.gdkScale)); gdkScale >= 1)
        return limited (gdkScale);

    if (sources.windowScalingFactor.has_value() && *sources.windowScalingFactor >= 1)
        return limited (*sources.windowScalingFactor);

    // A quarter step: 97 dpi is meant as 96, and every edge would blur at 1.01.
    if (const auto dpi = KelNumberText::toDouble (juce::String (sources.xftDpi)); std::isfinite (dpi) && dpi > 0.0)
        return limited (std::round (dpi / 96.0 * 4.0) / 4.0);

    return std::nullopt;
}

Sources read()
{
    Sources sources;

#if JUCE_LINUX || JUCE_BSD
    if (const auto* gdkScale = std::getenv ("GDK_SCALE"))
        sources.gdkScale = gdkScale;

    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return sources;

    if (auto* settings = windowSystem->getXSettings())
    {
        const auto setting = settings->getSetting (juce::XWindowSystem::getWindowScalingFactorSettingName());

        if (setting.isValid() && setting.type == juce::XWindowSystemUtilities::XSetting::Type::integer)
            sources.windowScalingFactor = setting.integerValue;
    }

    // Xlib's own resource lookup, the one Xft makes for the same value. The
    // framework has loaded Xlib itself (the binaries do not link it, so that
    // they load where it is absent): look the function up there.
    using GetDefault = char* (*) (::Display*, const char*, const char*);

    if (auto* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        if (const auto getDefault = reinterpret_cast<GetDefault> (dlsym (xlib, "XGetDefault")))
            if (const auto* dpi = getDefault (display, "Xft", "dpi"))
                sources.xftDpi = dpi;

        dlclose (xlib);
    }
#endif

    return sources;
}

void applyToDesktop()
{
    const auto scale = fromSources (read());

    if (! scale.has_value())
        return;

    auto& desktop = juce::Desktop::getInstance();

    // Setting the factor makes the framework look at the displays again, and
    // its own scale for them may then differ from the one seen before (a
    // window manager that has come up since publishes the work area, which
    // leads it to read the settings daemon): set it again until the two agree.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto* display = desktop.getDisplays().getPrimaryDisplay();

        if (display == nullptr || display->scale <= 0.0)
            return;

        if (std::abs (display->scale - *scale) < 1.0e-6)
            return;

        // The display's scale already holds the global factor.
        const auto frameworkScale = display->scale / (double) desktop.getGlobalScaleFactor();
        desktop.setGlobalScaleFactor ((float) (*scale / frameworkScale));
    }
}
} // namespace KelDesktopScale
