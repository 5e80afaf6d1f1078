/*
 * Finds, reads, writes, renames and deletes user preset files, and moves their contents to and
 * from the processor. Nearly everything goes through fileFor(), which turns a name into one file
 * by searching the folder list in order. save() and load() both end by recording the name in the
 * processor's state, which is what currentUserPreset() reads back. The one piece of shared state
 * is the override list that ScopedFolders installs and folders() consults first.
 */
#include "panels/PresetStore.h"

#include "engine/ParameterGesture.h"
#include "kit/qev/UserFolders.h"
#include "kit/qev/XmlText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace PresetStore
{
namespace
{
// Returns a reference to the pointer itself, so ScopedFolders can replace the list as well as read
// it. Null means no override is active. The list is owned through this raw pointer, and
// ScopedFolders does the deleting.
Folders*& overrideFolders()
{
    static Folders* folders = nullptr;
    return folders;
}

// A name that names one file directly inside a folder.
bool isFileNameInFolder (const juce::String& name)
{
    return name.isNotEmpty() && ! name.containsChar ('/');
}

// A name under which a new file may be made.
bool isWritableName (const juce::String& name)
{
    if (! isFileNameInFolder (name) || name.containsOnly ("."))
        return false;
    // Refuses control characters below 0x20 and the delete character 0x7f. This matters only for
    // new files; fileFor() still finds an existing file with such a name.
    for (auto c = name.getCharPointer(); ! c.isEmpty(); ++c)
        if (*c < 0x20 || *c == 0x7f)
            return false;
    return true;
}

juce::File fileInFolder (const juce::File& folder, const juce::String& name)
{
    // getChildFile would read "." and ".." parts; the name is one plain level.
    return juce::File (folder.getFullPathName() + "/" + name + fileExtension);
}

} // namespace

juce::ValueTree readPreset (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile() || qev::isUnreadableXmlFile (file))
        return {};
    if (auto xml = juce::parseXML (file))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

Folders folders (const k76::BuildSettings& build)
{
    if (auto* list = overrideFolders())
        return *list;

    const auto base = qev::platform::applicationDataFolder();
    if (base == juce::File())
        return {};

    const auto folder = [&base] (const char* maker, const juce::String& product) {
        return base.getChildFile (maker).getChildFile (product).getChildFile ("Presets");
    };

    if (build.isOneStage())
        return { folder ("Norvale", juce::String::fromUTF8 (build.pluginName)) };

    return { folder ("Norvale", "K-76"), folder ("CORVALENE", "Tessara"), folder ("brindell", "Tessara") };
}

// Keeps a copy of the list in force before deleting it, so overrides can be nested. They must end
// in the reverse order of their creation, or an outer list would come back at the wrong time.
ScopedFolders::ScopedFolders (Folders list)
{
    if (auto* current = overrideFolders())
        previous = std::make_unique<Folders> (*current);
    delete overrideFolders();
    overrideFolders() = new Folders (std::move (list));
}

ScopedFolders::~ScopedFolders()
{
    delete overrideFolders();
    overrideFolders() = previous != nullptr ? new Folders (*previous) : nullptr;
}

juce::String sanitizeName (const juce::String& typed)
{
    // The second trim is needed because removing characters can expose new spaces at the ends: "/
    // Warm" becomes " Warm" and then "Warm".
    return juce::File::createLegalFileName (typed.trim()).trim();
}

juce::File fileFor (const Folders& list, const juce::String& name)
{
    if (list.isEmpty() || ! isFileNameInFolder (name))
        return {};

    // The first folder holding the file wins, so a preset in the current folder hides one of the
    // same name in an older folder.
    for (const auto& folder : list)
    {
        const auto file = fileInFolder (folder, name);
        if (file.existsAsFile())
            return file;
    }

    // Nothing exists yet, so this is where a new file would go. The stricter name test applies
    // only here, which keeps odd names already on disk loadable.
    return isWritableName (name) ? fileInFolder (list.getFirst(), name) : juce::File();
}

bool exists (const Folders& list, const juce::String& name) { return fileFor (list, name).existsAsFile(); }

juce::String describedPathFor (const Folders& list, const juce::String& name)
{
    const auto file = fileFor (list, name);
    if (file != juce::File())
        return file.getFullPathName();
    if (list.isEmpty())
        return name + fileExtension;
    return list.getFirst().getFullPathName() + "/" + name + fileExtension;
}

juce::StringArray list (const Folders& list)
{
    juce::StringArray names;
    for (const auto& folder : list)
    {
        if (! folder.isDirectory())
            continue;

        // The search does not go into sub-folders, because fileFor() could not reach a file there
        // by its plain name.
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
        {
            // JUCE's wildcard ignores case; a name must lead back to its file,
            // so "x.TSPRESET" (no preset "x" here) and ".tspreset" are left out.
            const auto name = file.getFileNameWithoutExtension();
            if (file.getFileName().endsWith (fileExtension) && isFileNameInFolder (name) && ! names.contains (name))
                names.add (name);
        }
    }
    names.sortNatural();
    return names;
}

juce::String currentUserPreset (Tessara& processor)
{
    return processor.getParameterState().state.getProperty (userPresetProperty).toString();
}

bool save (const juce::String& name, Tessara& processor)
{
    const auto file = fileFor (folders (processor), name);
    if (file == juce::File() || file.isDirectory())
        return false;

    // The current folder may not exist before the first save. The result needs no check here,
    // since a missing folder makes the write below fail.
    file.getParentDirectory().createDirectory();

    auto tree = processor.getParameterState().copyState();
    // These properties belong to the session and not to the sound, so they are taken out of the
    // copy. The processor's own state keeps them.
    for (const auto* property : { userPresetProperty, k76::PresetSelector::presetProperty,
                                  k76::PresetSelector::presetNameProperty, k76::stateKeys::loudnessBase })
        tree.removeProperty (property, nullptr);

    const auto xml = tree.createXml();
    if (xml == nullptr || ! xml->writeTo (file))
        return false;

    // Set only after the file is written, so a failed save leaves the previous preset name in
    // place.
    processor.setStateProperty (userPresetProperty, name);
    return true;
}

bool load (const juce::String& name, Tessara& processor)
{
    // An empty or impossible name gives an empty File, which reads as an invalid tree, so load()
    // returns before it touches the processor.
    const auto tree = readPreset (fileFor (folders (processor), name));
    if (! tree.isValid())
        return false;

    {
        // The preset's own values stay as it sets them: rules that move one
        // parameter when another changes (the Audiobook ceiling) keep quiet.
        const Tessara::ScopedPresetApplication applying (processor);
        auto* bypass = processor.getBypassParameter();
        for (auto* p : processor.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
            if (parameter == nullptr || p == bypass)
                continue;

            const float target = valueOf (tree, *parameter);
            // Parameters already at their target get no gesture, which spares the host needless
            // automation events. The margin only absorbs float rounding and is far finer than an
            // audible step.
            if (std::abs (parameter->getValue() - target) > 1.0e-6f)
                k76::setAsCompleteGesture (*parameter, target);
        }
    }

    // Runs after the scope above has closed, once all parameter values are in place. The host
    // notice comes last so that it covers both the order and the name.
    processor.setStageOrder (stageOrderOf (tree));
    processor.setStateProperty (userPresetProperty, name);
    processor.notifyNonParameterStateChanged();
    return true;
}

float valueOf (const juce::ValueTree& preset, const juce::RangedAudioParameter& parameter)
{
    const auto id = parameter.getParameterID();
    // The first child with a matching id decides; later duplicates are ignored.
    for (const auto& child : preset)
    {
        if (child.getProperty ("id").toString() != id)
            continue;

        // Missing or no number reads 0; a number beyond a float's reach is
        // taken to the float's end, then snapped into the range like any other.
        double v = child.getProperty ("value").toString().getDoubleValue();
        if (std::isnan (v))
            v = 0.0;
        // Converting a double outside float's range to float is undefined, so the limit comes
        // before the cast. A value of 1e60 becomes the largest float, and convertTo0to1() then
        // brings it to the top of the parameter's range.
        const auto limit = (double) std::numeric_limits<float>::max();
        const float real = (float) juce::jlimit (-limit, limit, v);
        return parameter.convertTo0to1 (real);
    }
    return parameter.getDefaultValue();
}

Tessara::StageOrder stageOrderOf (const juce::ValueTree& preset)
{
    return Tessara::parseStageOrderText (preset.getProperty (k76::stateKeys::stageOrder).toString());
}

RenameResult rename (const Folders& list, const juce::String& oldName, const juce::String& newName)
{
    if (newName.isEmpty() || newName == oldName)
        return RenameResult::nothingToDo;

    // The test covers all folders, so a name that is taken only in an older folder is refused as
    // well.
    if (exists (list, newName))
        return RenameResult::nameUsed;

    const auto source = fileFor (list, oldName);
    // No file has the new name at this point, so fileFor() answers with a path in the current
    // folder, or an empty File if the name cannot be written. That is how a preset from an older
    // folder moves to the current one.
    const auto target = fileFor (list, newName);
    if (source == juce::File() || ! source.existsAsFile() || target == juce::File())
        return RenameResult::failed;

    target.getParentDirectory().createDirectory();
    return source.moveFileTo (target) ? RenameResult::done : RenameResult::failed;
}

bool remove (const Folders& list, const juce::String& name)
{
    const auto file = fileFor (list, name);
    if (file == juce::File() || ! file.existsAsFile())
        return true;

    // Success needs both the reported move and the file really being gone from its place.
    return qev::platform::moveToTrash (file) && ! file.existsAsFile();
}

juce::File folderToShow (const Folders& list)
{
    if (list.isEmpty())
        return {};
    const auto folder = list.getFirst();
    folder.createDirectory();
    return folder;
}
} // namespace PresetStore
