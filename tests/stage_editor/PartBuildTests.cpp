// What sets each one-stage build apart, through its processor: the fixed
// values of the other stages, its own stage switch, its preset folder and
// its one window setting.
#include "StageEditorTestSupport.h"

#include "engine/ParameterIds.h"
#include "kit/qev/WindowSettings.h"
#include "panels/PresetStore.h"

using k76test::partBuilds;

namespace
{
// The switches that end in "On", in the layout's order.
const char* const stageSwitches[] = { "inputOn", "deEsserOn", "expanderOn", "compressorOn", "eqOn", "limiterOn", "outputOn", "loudnessOn" };

// The user's application-data folder as the test run sets it up.
juce::File applicationData()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    return xdg.isNotEmpty() ? juce::File (xdg) : juce::File ("~/.config");
}
} // namespace

TEST (PartBuild, OtherStagesReadTheirFixedValues)
{
    // Ids of no one-stage build, and snapped defaults that differ from the layout's.
    const std::pair<const char*, float> fixed[] = {
        { "outputLevel", 0.0f },
        { "outputPhaseAlign", 0.0f },
        { "compressorRatio", 2.5f },
        { "expanderRatio", 1.86f },
        { "expanderAttack", 16.3f },
        { "compressorAttack", 16.3f },
        { "expanderRelease", 141.5f },
        { "limiterRatio", 0.79f },
        { "limiterKnee", 1.0f },
        { "deEsserListen", 0.0f },
        { "eqHighPass", 0.0f },
        { "loudnessTarget", 0.0f },
        { "deEsserFrequency", 5000.0f },
        { "eqHighFrequency", 8000.0f },
        { "loudnessCustom", -18.0f },
    };
    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        Tessara processor (build.settings);
        EXPECT_EQ (processor.getName(), build.name);

        for (const char* id : stageSwitches)
        {
            const bool own = juce::String (id).startsWith (build.prefix);
            EXPECT_EQ (processor.getParameterState().getParameter (id) != nullptr, own) << id;
            // Only the build's own stage is on; OUTPUT is off in every build.
            EXPECT_EQ (processor.getRawValue (id), own ? 1.0f : 0.0f) << id;
        }
        for (const auto& [id, value] : fixed)
        {
            if (! juce::String (id).startsWith (build.prefix))
            {
                EXPECT_NEAR (processor.getRawValue (id), value, 1.0e-5f) << id;
            }
        }
    }
}

TEST (PartBuild, EachBuildKeepsItsPresetsInItsOwnFolder)
{
    const auto appData = applicationData();
    Tessara fullStrip;
    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        Tessara processor (build.settings);
        const auto folders = PresetStore::folders (processor);
        ASSERT_EQ (folders.size(), 1);
        EXPECT_EQ (folders[0].getFullPathName(), appData.getChildFile ("Norvale").getChildFile (build.name).getChildFile ("Presets").getFullPathName());

        const juce::String name = juce::String ("Mine in ") + build.name;
        ASSERT_TRUE (PresetStore::save (name, processor));
        EXPECT_TRUE (folders[0].getChildFile (name + ".tspreset").existsAsFile());
        EXPECT_TRUE (PresetStore::list (folders).contains (name));
    }

    // No build sees another's presets, nor does the full strip.
    for (const auto& build : partBuilds())
    {
        Tessara processor (build.settings);
        const auto names = PresetStore::list (PresetStore::folders (processor));
        for (const auto& other : partBuilds())
            EXPECT_EQ (names.contains (juce::String ("Mine in ") + other.name), &other == &build) << build.name << " lists " << other.name;
        EXPECT_FALSE (PresetStore::list (PresetStore::folders (fullStrip)).contains (juce::String ("Mine in ") + build.name));
    }
}

TEST (PartBuild, ALoadedPresetMovesOnlyTheBuildsParameters)
{
    const auto& eq = partBuilds().front();
    Tessara processor (eq.settings);
    auto* lowGain = processor.getParameterState().getParameter (k76::ids::eqLowGain);
    lowGain->setValueNotifyingHost (lowGain->convertTo0to1 (4.5f));
    ASSERT_TRUE (PresetStore::save ("Low lift", processor));
    lowGain->setValueNotifyingHost (lowGain->getDefaultValue());

    ASSERT_TRUE (PresetStore::load ("Low lift", processor));
    EXPECT_NEAR (processor.getRawValue (k76::ids::eqLowGain), 4.5f, 1.0e-4f);
    EXPECT_EQ (processor.getRawValue (k76::ids::compressorOn), 0.0f);
    EXPECT_EQ (PresetStore::currentUserPreset (processor), "Low lift");
}

TEST (PartBuild, TheEditorWritesOnlyItsZoomSetting)
{
    for (const auto& build : partBuilds())
    {
        Tessara processor (build.settings);
        PartEditor editor (processor, build.part);
    }

    auto& settings = qev::WindowSettings::file();
    const auto keys = settings.getAllProperties().getAllKeys();
    for (const auto& build : partBuilds())
        EXPECT_TRUE (keys.contains (juce::String ("zoom.") + build.name)) << build.name;
    for (const auto& key : keys)
        EXPECT_TRUE (key.startsWith ("zoom.K-76 ")) << key;

    // No help strip: the help setting file is never made.
    const auto appData = applicationData();
    EXPECT_FALSE (appData.getChildFile ("brindell").getChildFile ("Settings.settings").exists());
}

// Each one-stage build shows the stage of the table with its prefix: that
// stage's panel (the loudness strip for the loudness section) and title.
TEST (PartBuilds, EachBuildShowsTheTableStageOfItsPrefix)
{
    const char* labels[] = { "3-BAND EQ", "DE-ESSER", "LIMITER", "INPUT", "LOUDNESS", "COMPRESSOR", "EXPANDER" };
    size_t i = 0;
    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        const auto* stage = k76::stages::withPrefix (build.prefix);
        ASSERT_NE (stage, nullptr);
        EXPECT_EQ (stage->key, build.part.stage);
        EXPECT_STREQ (build.part.stageLabel(), labels[i++]);
        EXPECT_NE (stage->key, k76::StageKey::output); // OUTPUT has no build of its own
    }
    EXPECT_EQ (i, std::size (labels));
}
