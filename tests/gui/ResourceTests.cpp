#include "gui/AppTypeface.h"
#include "support/Pixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using TestSupport::samePixels;

struct SvgResource
{
    const char* name;
    const char* data;
    int size;
    juce::Rectangle<float> box;
    juce::Rectangle<float> content; // where the drawing's shapes lie, in box units
    std::set<juce::String> colours; // every colour the file may name
    bool recoloured;                // swapped black <-> white at run time
};

const juce::Rectangle<float> page (0.0f, 0.0f, 300.0f, 900.0f);
const juce::Rectangle<float> iconBox (0.0f, 0.0f, 900.0f, 600.0f);
const std::set<juce::String> iconColours{"#000"};
const std::set<juce::String> lightPage{"#edeade", "#111"};
const std::set<juce::String> darkPage{"#111", "#fff"};

const SvgResource svgResources[] = {
    {"murelbgblackback_svg",
     BinaryData::murelbgblackback_svg,
     BinaryData::murelbgblackback_svgSize,
     page,
     page,
     darkPage,
     false},
    {"murelbgblack_svg", BinaryData::murelbgblack_svg, BinaryData::murelbgblack_svgSize, page, page, darkPage, false},
    {"murelbgwhiteback_svg",
     BinaryData::murelbgwhiteback_svg,
     BinaryData::murelbgwhiteback_svgSize,
     page,
     page,
     lightPage,
     false},
    {"murelbgwhite_svg", BinaryData::murelbgwhite_svg, BinaryData::murelbgwhite_svgSize, page, page, lightPage, false},
    {"murelbuymeacoffeen_svg",
     BinaryData::murelbuymeacoffeen_svg,
     BinaryData::murelbuymeacoffeen_svgSize,
     {0.0f, 0.0f, 400.0f, 400.0f},
     {118.0f, 75.0f, 164.0f, 250.0f},
     iconColours,
     true},
    {"murelicodark_svg",
     BinaryData::murelicodark_svg,
     BinaryData::murelicodark_svgSize,
     iconBox,
     {400.0f, 250.0f, 100.0f, 100.0f},
     iconColours,
     false},
    {"murelicohamb_svg",
     BinaryData::murelicohamb_svg,
     BinaryData::murelicohamb_svgSize,
     iconBox,
     {350.0f, 200.0f, 200.0f, 200.0f},
     iconColours,
     true},
    {"murelicolight_svg",
     BinaryData::murelicolight_svg,
     BinaryData::murelicolight_svgSize,
     iconBox,
     {300.0f, 150.0f, 300.0f, 300.0f},
     iconColours,
     true},
    // Strokes of width 25 from (350, 212.5) to (550, 387.5) and crossed: their
    // square ends stick out past the end points.
    {"murelicox_svg",
     BinaryData::murelicox_svg,
     BinaryData::murelicox_svgSize,
     iconBox,
     {341.77f, 203.09f, 216.46f, 193.82f},
     iconColours,
     true},
    {"murelicotarvo_svg",
     BinaryData::murelicotarvo_svg,
     BinaryData::murelicotarvo_svgSize,
     iconBox,
     {187.5f, 150.0f, 525.0f, 300.0f},
     iconColours,
     true},
};

std::unique_ptr<juce::XmlElement> parseXml (const SvgResource& r)
{
    return juce::parseXML (juce::String::fromUTF8 (r.data, r.size));
}

std::unique_ptr<juce::Drawable> makeDrawable (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
}

/** Calls `visit` for the element and all its descendants. */
void forEachElement (const juce::XmlElement& element, const std::function<void (const juce::XmlElement&)>& visit)
{
    visit (element);

    for (auto* child : element.getChildIterator())
        forEachElement (*child, visit);
}

juce::Image render (const juce::Drawable& drawable, const juce::Rectangle<float>& box)
{
    // A fifth of the drawing box is enough to see every shape.
    juce::Image image (juce::Image::ARGB,
                       juce::roundToInt (box.getWidth() / 5.0f),
                       juce::roundToInt (box.getHeight() / 5.0f),
                       true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    drawable.drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
    return image;
}

/** Brightest and darkest channel value over every visible pixel, and how many are visible. */
struct Ink
{
    int darkest = 255, brightest = 0, visible = 0;
};

Ink inkOf (const juce::Image& image)
{
    Ink ink;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            // Faint edge pixels lose their colour to premultiplication.
            if (c.getAlpha() < 64)
                continue;

            ++ink.visible;
            ink.darkest = juce::jmin (ink.darkest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
            ink.brightest = juce::jmax (ink.brightest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
        }

    return ink;
}
} // namespace

//==============================================================================
TEST (Resources, EverySvgParsesWithItsDrawingBox)
{
    for (const auto& r : svgResources)
    {
        SCOPED_TRACE (r.name);

        const auto drawable = makeDrawable (r.data, r.size);
        ASSERT_NE (drawable, nullptr);

        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr);

        // The framework takes the content area from the view box; the editor
        // scales by it, so a wrong box would misplace every shape.
        EXPECT_EQ (composite->getContentArea(), r.box);

        const auto xml = parseXml (r);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("viewBox"),
                   "0 0 " + juce::String ((int) r.box.getWidth()) + " " + juce::String ((int) r.box.getHeight()));

        const auto bounds = drawable->getDrawableBounds();
        EXPECT_NEAR (bounds.getX(), r.content.getX(), 0.5f);
        EXPECT_NEAR (bounds.getY(), r.content.getY(), 0.5f);
        EXPECT_NEAR (bounds.getRight(), r.content.getRight(), 0.5f);
        EXPECT_NEAR (bounds.getBottom(), r.content.getBottom(), 0.5f);
    }
}

TEST (Resources, SvgsHaveOutlinedLetteringAndOnlyTheirOwnColours)
{
    const juce::StringArray textElements{"text", "tspan", "textPath", "font", "font-face"};
    const juce::StringArray colourAttributes{"fill", "stroke", "color", "stop-color"};

    for (const auto& r : svgResources)
    {
        SCOPED_TRACE (r.name);

        const auto xml = parseXml (r);
        ASSERT_NE (xml, nullptr);

        std::set<juce::String> named;

        forEachElement (
            *xml,
            [&] (const juce::XmlElement& element)
            {
                EXPECT_FALSE (textElements.contains (element.getTagName())) << element.getTagName();
                EXPECT_FALSE (element.hasAttribute ("font-family"));
                EXPECT_FALSE (element.hasAttribute ("style")) << "colours hidden in a style escape this check";

                for (const auto& attribute : colourAttributes)
                    if (element.hasAttribute (attribute) && element.getStringAttribute (attribute) != "none")
                        named.insert (element.getStringAttribute (attribute));
            });

        for (const auto& colour : named)
            EXPECT_TRUE (r.colours.count (colour) == 1) << colour;

        EXPECT_FALSE (named.empty());
    }
}

TEST (Resources, IconsRenderBlackAndRecolourBackExactly)
{
    for (const auto& r : svgResources)
    {
        if (r.colours != iconColours)
            continue;

        SCOPED_TRACE (r.name);

        const auto original = makeDrawable (r.data, r.size);
        ASSERT_NE (original, nullptr);

        const auto before = render (*original, r.box);
        const auto blackInk = inkOf (before);
        EXPECT_GT (blackInk.visible, 50);
        EXPECT_LE (blackInk.brightest, 8);

        auto copy = original->createCopy();
        EXPECT_TRUE (copy->replaceColour (juce::Colours::black, juce::Colours::white));

        const auto whiteInk = inkOf (render (*copy, r.box));
        EXPECT_EQ (whiteInk.visible, blackInk.visible);
        EXPECT_GE (whiteInk.darkest, 247);

        EXPECT_TRUE (copy->replaceColour (juce::Colours::white, juce::Colours::black));
        EXPECT_TRUE (samePixels (render (*copy, r.box), before));

        // The copy never touched the original.
        EXPECT_TRUE (samePixels (render (*original, r.box), before));
    }
}

TEST (Resources, SettingsBackgroundsDifferOnlyInColour)
{
    const auto light = makeDrawable (BinaryData::murelbgwhiteback_svg, BinaryData::murelbgwhiteback_svgSize);
    const auto dark = makeDrawable (BinaryData::murelbgblackback_svg, BinaryData::murelbgblackback_svgSize);
    ASSERT_NE (light, nullptr);
    ASSERT_NE (dark, nullptr);

    // Lettering first, so the page colour's swap cannot be swapped again.
    auto lightAsDark = light->createCopy();
    EXPECT_TRUE (lightAsDark->replaceColour (juce::Colour (0xff111111), juce::Colours::white));
    EXPECT_TRUE (lightAsDark->replaceColour (juce::Colour (0xffedeade), juce::Colour (0xff111111)));

    EXPECT_TRUE (samePixels (render (*lightAsDark, page), render (*dark, page)));
}

//==============================================================================
TEST (Resources, NamedLookupFindsEveryResource)
{
    const std::map<juce::String, juce::String> expected{
        {"SpaceGrotesk_ttf", "SpaceGrotesk.ttf"},
        {"murelbgblackback_svg", "murel-bg-black-back.svg"},
        {"murelbgblack_svg", "murel-bg-black.svg"},
        {"murelbgwhiteback_svg", "murel-bg-white-back.svg"},
        {"murelbgwhite_svg", "murel-bg-white.svg"},
        {"murelbuymeacoffeen_svg", "murel-buymeacoffeen.svg"},
        {"murelicodark_svg", "murel-ico-dark.svg"},
        {"murelicohamb_svg", "murel-ico-hamb.svg"},
        {"murelicolight_svg", "murel-ico-light.svg"},
        {"murelicox_svg", "murel-ico-x.svg"},
        {"murelicotarvo_svg", "murel-ico-tarvo.svg"},
    };

    ASSERT_EQ (BinaryData::namedResourceListSize, 11);

    std::map<juce::String, juce::String> listed;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto* name = BinaryData::namedResourceList[i];
        SCOPED_TRACE (name);

        listed[name] = BinaryData::originalFilenames[i];
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (name), BinaryData::originalFilenames[i]);

        int size = -1;
        EXPECT_NE (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_GT (size, 0);
    }

    EXPECT_EQ (listed, expected);

    for (const auto& r : svgResources)
    {
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (r.name, size), r.data) << r.name;
        EXPECT_EQ (size, r.size) << r.name;
    }
}

TEST (Resources, FontResourceIsTrueType)
{
    int size = -1;
    const auto* data = BinaryData::getNamedResource ("SpaceGrotesk_ttf", size);

    ASSERT_EQ (data, BinaryData::SpaceGrotesk_ttf);
    ASSERT_EQ (size, BinaryData::SpaceGrotesk_ttfSize);
    ASSERT_GE (size, 4);

    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    EXPECT_EQ (bytes[0], 0x00);
    EXPECT_EQ (bytes[1], 0x01);
    EXPECT_EQ (bytes[2], 0x00);
    EXPECT_EQ (bytes[3], 0x00);

    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("SpaceGrotesk_ttf"), "SpaceGrotesk.ttf");
}

TEST (Resources, UnknownNamesFindNothing)
{
    // Names are matched exactly: file names and other spellings are not names.
    const char* const names[] = {nullptr, "", "nope", "spacegrotesk_ttf", "SpaceGrotesk.ttf", "murel-ico-x.svg"};

    for (const auto* name : names)
    {
        SCOPED_TRACE (name == nullptr ? "null" : name);

        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);

        if (name != nullptr)
        {
            EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);
        }
    }
}

//==============================================================================
TEST (Resources, LoadFontUsesTheOneEmbeddedTypeface)
{
    juce::SharedResourcePointer<Utils::AppTypeface> holder;
    ASSERT_NE (holder->typeface, nullptr);

    const auto small = Utils::loadFont (12.0f);
    const auto large = Utils::loadFont (37.5f);

    EXPECT_FLOAT_EQ (small.getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (large.getHeight(), 37.5f);

    // The embedded face itself, not a system font found under its name.
    EXPECT_EQ (small.getTypefacePtr().get(), holder->typeface.get());
    EXPECT_EQ (large.getTypefacePtr().get(), holder->typeface.get());
}

TEST (Resources, FontOutlivesTheHolder)
{
    const auto font = Utils::loadFont (40.0f);
    ASSERT_NE (font.getTypefacePtr(), nullptr);

    // No holder is left; the font's own reference keeps the face drawable.
    juce::Image image (juce::Image::ARGB, 80, 60, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText ("H", image.getBounds().toFloat(), juce::Justification::centred, false);
    }

    EXPECT_GT (inkOf (image).visible, 20);
}
