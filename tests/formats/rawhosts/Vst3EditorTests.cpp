// The built VST3's editor in the raw host, on an X window of the host's, at
// each scale a host forwards through IPlugViewContentScaleSupport: drawn at
// that scale once, and no taller than the screen at it.
#include "support/RawVst3Host.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

// The interface IDs this test asks for.
namespace Steinberg
{
DEF_CLASS_IID (IPlugFrame)
DEF_CLASS_IID (IPlugViewContentScaleSupport)
} // namespace Steinberg

namespace
{
/** The host's side of the view: records the sizes the editor asks for. */
class Frame final : public Steinberg::IPlugFrame
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::IPlugFrame::iid)
            || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView*, Steinberg::ViewRect* newSize) override
    {
        requested = *newSize;
        return Steinberg::kResultTrue;
    }

    Steinberg::ViewRect requested {};
};

Steinberg::ViewRect sizeAfterAWhile (Steinberg::IPlugView& view)
{
    // The editor fits itself on its own message thread, after the call.
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    Steinberg::ViewRect size {};
    view.getSize (&size);
    return size;
}
} // namespace

TEST (Vst3Editor, TakesTheHostsScaleOnceAndFitsTheScreenAtIt)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the plug-in's editor needs an X display (scripts/with-display.sh)";

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto screenHeight = DisplayHeight (display, DefaultScreen (display));

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        RawVst3::Instance instance (RawVst3::modulePath());
        ASSERT_NE (instance.controller, nullptr);

        auto* view = instance.controller->createView (Steinberg::Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);
        Steinberg::IPlugViewContentScaleSupport* scaling = nullptr;
        ASSERT_EQ (view->queryInterface (Steinberg::IPlugViewContentScaleSupport::iid, (void**) &scaling), Steinberg::kResultOk);

        Frame frame;
        view->setFrame (&frame);

        const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 300, 900, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        // As hosts do it: the scale first, then the window, then the scale again.
        scaling->setContentScaleFactor (scale);
        ASSERT_EQ (view->attached (reinterpret_cast<void*> (parent), Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultOk);
        scaling->setContentScaleFactor (scale);

        const auto size = sizeAfterAWhile (*view);
        const auto width = (float) size.getWidth() / scale;
        const auto height = (float) size.getHeight() / scale;

        // A whole editor of 150 to 600 pixels' width, once at the host's scale.
        EXPECT_GE (width, 150.0f);
        EXPECT_LE (width, 600.0f);
        EXPECT_NEAR (height, 3.0f * width, 3.0f);
        EXPECT_LE (size.getHeight(), screenHeight);

        // The stored width (the default) wherever the screen has room for it.
        if (200 * 3 * scale <= (float) screenHeight)
            EXPECT_FLOAT_EQ (width, 200.0f);

        // A host that asked for a new size was asked for this one.
        if (frame.requested.getWidth() != 0)
            EXPECT_EQ (frame.requested.getHeight(), size.getHeight());

        view->removed();
        view->setFrame (nullptr);
        scaling->release();
        view->release();
        XDestroyWindow (display, parent);
    }

    XCloseDisplay (display);
}
