#include "StateFile.h"

#include "VstPresetFile.h"
#include "state/KelBase64Text.h"
#include "state/KelParameters.h"
#include "state/KelStateBlob.h"
#include "state/KelXmlGate.h"

#include <sord/sord.h>

#include <filesystem>
#include <set>

namespace MurelRender
{
namespace
{
juce::String quotedName (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

// A state's text is a few hundred bytes, and the plug-in takes at most 1 MiB
// of it; its base64 in a Turtle file is a third longer.
constexpr juce::int64 maxFileSize = 4 << 20;
const juce::String maxFileSizeText = "4 MiB";
static_assert (maxFileSize > 2 * static_cast<juce::int64> (KelXmlLimits{}.maxBytes));

/** The whole of a file that must be a regular file of a state's size. The
    size is checked before reading and the read is bounded as well: a device,
    a pipe or a file still growing could otherwise be read without end. A
    failure's message completes "the file is ...".
*/
juce::Result readWholeFile (const juce::File& file, juce::MemoryBlock& data)
{
    std::error_code error;
    const auto status = std::filesystem::status (file.getFullPathName().toStdString(), error);

    if (error || status.type() != std::filesystem::file_type::regular)
        return juce::Result::fail ("not a regular file");

    if (file.getSize() > maxFileSize)
        return juce::Result::fail ("larger than " + maxFileSizeText + ", far larger than any state");

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return juce::Result::fail ("unreadable: " + in.getStatus().getErrorMessage());

    data.reset();

    if (in.readIntoMemoryBlock (data, maxFileSize + 1) > static_cast<size_t> (maxFileSize))
        return juce::Result::fail ("larger than " + maxFileSizeText + ", far larger than any state");

    if (in.getStatus().failed())
        return juce::Result::fail ("unreadable: " + in.getStatus().getErrorMessage());

    return juce::Result::ok();
}

/** The framework's LV2 wrapper keeps the blob, in its own base64, as a string
    under this key; every state or preset of the plug-in an LV2 host saves
    holds it.
*/
const juce::String lv2StateKey = juce::String (JucePlugin_LV2URI) + ":StateString";

/** A Turtle model read by sord (serd's parser), for the few lookups needed here. */
class TurtleModel
{
public:
    TurtleModel() : world (sord_world_new()), model (sord_new (world, SORD_SPO, false)) {}

    ~TurtleModel()
    {
        sord_free (model);
        sord_world_free (world);
    }

    /** Adds a document's statements, its relative names resolved against baseFile. */
    juce::Result read (const juce::String& text, const juce::File& baseFile)
    {
        auto* base = sord_new_uri (world, reinterpret_cast<const uint8_t*> (toFileUri (baseFile).toRawUTF8()));
        auto* env = serd_env_new (sord_node_to_serd_node (base));
        auto* reader = sord_new_reader (model, env, SERD_TURTLE, nullptr);
        juce::String error;
        serd_reader_set_error_sink (reader, collectError, &error);

        const auto status = serd_reader_read_string (reader, reinterpret_cast<const uint8_t*> (text.toRawUTF8()));

        serd_reader_free (reader);
        serd_env_free (env);
        sord_node_free (world, base);

        if (status != SERD_SUCCESS)
            return juce::Result::fail (error.isNotEmpty() ? error : juce::String ("not Turtle text"));

        return juce::Result::ok();
    }

    /** Every distinct literal that some subject has for this predicate. */
    std::set<std::string> objectsOf (const juce::String& predicateUri) const
    {
        auto* predicate = sord_new_uri (world, reinterpret_cast<const uint8_t*> (predicateUri.toRawUTF8()));
        std::set<std::string> found;
        auto* it = sord_search (model, nullptr, predicate, nullptr, nullptr);

        for (; it != nullptr && ! sord_iter_end (it); sord_iter_next (it))
            if (const auto* object = sord_iter_get_node (it, SORD_OBJECT); sord_node_get_type (object) == SORD_LITERAL)
                found.insert (reinterpret_cast<const char*> (sord_node_get_string (object)));

        sord_iter_free (it);
        sord_node_free (world, predicate);
        return found;
    }

private:
    static juce::String toFileUri (const juce::File& file)
    {
        return juce::URL (file).toString (false);
    }

    static SerdStatus collectError (void* handle, const SerdError* error)
    {
        auto& message = *static_cast<juce::String*> (handle);

        if (message.isEmpty())
        {
            char text[512];
            std::vsnprintf (text, sizeof (text), error->fmt, *error->args);
            message << "a Turtle syntax error at line " << static_cast<int> (error->line) << ": "
                    << juce::String (text).trim();
        }

        return SERD_SUCCESS;
    }

    SordWorld* world;
    SordModel* model;

    JUCE_DECLARE_NON_COPYABLE (TurtleModel)
};

/** The Turtle files of a state or preset bundle, or the one file given. */
juce::Array<juce::File> turtleFiles (const juce::File& file)
{
    if (! file.isDirectory())
        return {file};

    auto files = file.findChildFiles (juce::File::findFiles, false, "*.ttl");
    files.sort();
    return files;
}

juce::Result readLv2State (const juce::File& file, juce::MemoryBlock& blob)
{
    TurtleModel model;
    const auto files = turtleFiles (file);

    if (files.isEmpty())
        return juce::Result::fail ("a folder without Turtle (.ttl) files");

    for (const auto& ttl : files)
    {
        juce::MemoryBlock text;

        if (const auto loaded = readWholeFile (ttl, text); loaded.failed())
            return juce::Result::fail (ttl.getFileName() + " is " + loaded.getErrorMessage());

        const auto document = juce::String::createStringFromData (text.getData(), static_cast<int> (text.getSize()));

        if (const auto read = model.read (document, ttl); read.failed())
            return juce::Result::fail (read.getErrorMessage());
    }

    const auto states = model.objectsOf (lv2StateKey);

    if (states.empty())
        return juce::Result::fail ("it holds no Murel state (no " + lv2StateKey + ")");

    if (states.size() > 1)
        return juce::Result::fail ("it holds " + juce::String (states.size())
                                   + " Murel states: give the file of one preset, or --preset NAME");

    // Checked as the LV2 checks it: a damaged count would ask for gigabytes.
    const auto& text = *states.begin();

    if (const auto decoded = KelBase64Text::decode (text.data(), text.size(), blob); decoded.failed())
        return juce::Result::fail ("its " + lv2StateKey + " is not in the framework's base64: "
                                   + decoded.getErrorMessage());

    return juce::Result::ok();
}

/** The blob from the file, in whatever form it is; not yet checked. */
juce::Result unpack (const juce::File& file, juce::MemoryBlock& blob)
{
    if (file.isDirectory())
        return readLv2State (file, blob);

    juce::MemoryBlock data;

    if (const auto loaded = readWholeFile (file, data); loaded.failed())
        return juce::Result::fail ("it is " + loaded.getErrorMessage());

    if (data.getSize() >= 4 && juce::ByteOrder::littleEndianInt (data.getData()) == 0x21324356) // "VC2!"
    {
        blob = std::move (data);
        return juce::Result::ok();
    }

    if (VstPresetFile::hasHeader (data.getData(), data.getSize()))
        return VstPresetFile::readComponentState (data.getData(), data.getSize(), blob);

    // Turtle is text: anything with a zero byte is some other kind of file.
    if (data.isEmpty() || std::memchr (data.getData(), 0, data.getSize()) != nullptr)
        return juce::Result::fail ("expected a .vstpreset, an LV2 state (.ttl, or a preset's folder) or a state "
                                   "written by murel-render");

    return readLv2State (file, blob);
}
} // namespace

juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& blob)
{
    if (! file.exists())
        return juce::Result::fail ("state file " + quotedName (file) + " does not exist");

    const auto notAState = [&file] (const juce::String& why)
    { return juce::Result::fail ("state file " + quotedName (file) + " is not a Murel plug-in state: " + why); };

    if (const auto unpacked = unpack (file, blob); unpacked.failed())
        return notAState (unpacked.getErrorMessage());

    // The same guarded reader the processor uses: the blob may be anything.
    const auto xml = KelStateBlob::parse (blob.getData(), static_cast<int> (blob.getSize()));

    if (xml == nullptr || ! xml->hasTagName (KelParameters::treeType))
        return notAState ("what it holds does not unwrap to the plug-in's state");

    return juce::Result::ok();
}

juce::Result writeStateFile (const juce::File& file, const juce::MemoryBlock& blob)
{
    const auto data = file.hasFileExtension ("vstpreset")
                          ? VstPresetFile::write (VstPresetFile::murelClassId(), blob)
                          : blob;

    return file.replaceWithData (data.getData(), data.getSize())
               ? juce::Result::ok()
               : juce::Result::fail ("cannot write state file " + quotedName (file));
}
} // namespace MurelRender
