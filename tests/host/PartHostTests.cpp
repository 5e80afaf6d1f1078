// Loads each built one-stage VST3 through JUCE's VST3 hosting and checks
// what a host sees of it: a table over the seven builds.
#include "PartBinaries.h"
#include "engine/FactoryPresets.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/support/Signals.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/base/ipluginbase.h>

namespace
{
struct PartBuild
{
    const char* name;
    int contentWidth;
    const char* pluginCode;
    const char* stageSwitch; // display name of the stage's own switch
    const char* stageSwitchId;
    std::vector<const char*> parameters;
    std::vector<int> keptPresets; // factory table numbers, in program order
};

std::vector<int> span (int from, int to, std::vector<int> more = {})
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back (i);
    v.insert (v.end(), more.begin(), more.end());
    return v;
}

std::vector<int> join (std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (const auto& p : parts)
        v.insert (v.end(), p.begin(), p.end());
    return v;
}

const std::vector<PartBuild>& partBuilds()
{
    static const std::vector<PartBuild> builds = {
        { "K-76 EQ", 308, "K76E", "EQ On", "eqOn", { "EQ On", "EQ Low Frequency", "EQ Low Bandwidth", "EQ Low Gain", "EQ Mid Frequency", "EQ Mid Bandwidth", "EQ Mid Gain", "EQ High Frequency", "EQ High Bandwidth", "EQ High Gain", "EQ High-Pass On", "EQ High-Pass Frequency", "Bypass" }, join ({ span (1, 21), span (35, 39) }) },
        { "K-76 De-Esser", 212, "K76D", "De-Esser On", "deEsserOn", { "De-Esser On", "De-Esser Frequency", "De-Esser Threshold", "De-Esser Listen", "Bypass" }, join ({ span (1, 5), { 7, 8 }, span (10, 17), span (25, 28) }) },
        { "K-76 Limiter", 212, "K76L", "Limiter On", "limiterOn", { "Limiter On", "Limiter Threshold", "Limiter Release", "Limiter Knee", "Limiter Ratio", "Bypass" }, { 1, 3, 4, 5, 8, 10, 16, 19, 21, 41 } },
        { "K-76 Input", 228, "K76I", "Input On", "inputOn", { "Input On", "Input Trim", "Input Colour", "Input Drive", "Bypass", "Input Clarify" }, { 1, 2, 3, 5, 8, 9, 13, 15, 17, 19, 21, 22, 23, 24 } },
        { "K-76 Loudness", 220, "K76N", "Loudness On", "loudnessOn", { "Loudness On", "Loudness Mode", "Loudness Target", "Loudness Custom Target", "Loudness Ceiling", "Bypass" }, { 10, 12, 42, 43, 44 } },
        { "K-76 Compressor", 212, "K76C", "Compressor On", "compressorOn", { "Compressor On", "Compressor Threshold", "Compressor Ratio", "Compressor Attack", "Compressor Release", "Compressor Makeup", "Bypass" }, join ({ span (1, 21), { 32, 33, 34 } }) },
        { "K-76 Expander", 212, "K76X", "Expander On", "expanderOn", { "Expander On", "Expander Threshold", "Expander Ratio", "Expander Attack", "Expander Release", "Bypass", "Expander Range" }, join ({ { 1 }, span (3, 16), { 18, 20, 29, 30, 31 } }) },
    };
    return builds;
}

// The bundle folder of a built binary: <name>.vst3/Contents/x86_64-linux/<name>.so.
juce::File bundleOf (const char* binary)
{
    return juce::File (binary).getParentDirectory().getParentDirectory().getParentDirectory();
}

// The last word of the VST3 class ids, read from the module's own factory.
std::vector<juce::String> classCodes (const char* binary)
{
    std::vector<juce::String> codes;
    void* module = dlopen (binary, RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr)
        return codes;
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    if (auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory")))
    {
        if (auto* factory = getFactory())
        {
            for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
            {
                Steinberg::PClassInfo info {};
                if (factory->getClassInfo (i, &info) == Steinberg::kResultOk)
                    codes.push_back (juce::String (juce::CharPointer_ASCII (info.cid + 12), 4));
            }
            factory->release();
        }
    }
    dlclose (module);
    return codes;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

// A value as the plug-in itself holds it, read from the state the host saves
// (JUCE's host does not refresh its parameter cache from changes the plug-in
// makes by itself, such as a program change).
double savedValue (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    auto host = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
        return -1.0e9;
    juce::MemoryBlock component;
    component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText());
    auto state = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    if (state == nullptr)
        return -1.0e9;
    for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == id)
            return param->getDoubleAttribute ("value");
    return -1.0e9;
}

// One block, so that changes queued by the host reach the plug-in.
void processOneBlock (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
}

// Xlib ends the process on an X error unless someone handles it; a bare
// display without a window manager answers some of JUCE's requests with one.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    static void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
        set ([] (void*, void*) { return 0; });
}

// Runs the message loop for a while, processing speech through the plug-in
// in real time so that its meters move.
void runWithSpeech (juce::AudioPluginInstance& plugin, const std::vector<float>& speech, int milliseconds)
{
    constexpr int block = 512;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t position = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    double processedMs = 0.0;
    while (juce::Time::getMillisecondCounterHiRes() - start < milliseconds)
    {
        while (processedMs < juce::Time::getMillisecondCounterHiRes() - start && ! speech.empty())
        {
            for (int i = 0; i < block; ++i)
            {
                const float v = speech[position];
                position = (position + 1) % speech.size();
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            plugin.processBlock (buffer, midi);
            processedMs += 1000.0 * block / 48000.0;
        }
        pump (5);
    }
}

// The window a host puts the plug-in's editor in.
struct HostWindow : juce::Component
{
    explicit HostWindow (juce::Component& editor)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setBounds (40, 40, editor.getWidth(), editor.getHeight());
        addToDesktop (0);
        setVisible (true);
    }
    ~HostWindow() override { removeFromDesktop(); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// The window's pixels as the X server shows them.
bool grab (juce::Component& window, const juce::File& png)
{
    png.deleteFile();
    const auto b = window.getScreenBounds();
    juce::ChildProcess import;
    const auto geometry = juce::String (b.getWidth()) + "x" + juce::String (b.getHeight()) + "+" + juce::String (b.getX()) + "+"
                          + juce::String (b.getY());
    if (! import.start (juce::StringArray { "import", "-window", "root", "-crop", geometry, "+repage", png.getFullPathName() }))
        return false;
    import.waitForProcessToFinish (20000);
    return png.existsAsFile();
}

juce::uint32 argbAt (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

class PartHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (formats.getNumFormats() == 0)
            formats.addFormat (new juce::VST3PluginFormat());
    }

    // The description of the build's bundle; empty when none is found.
    static juce::PluginDescription describe (const juce::String& name)
    {
        for (const char* binary : partBinaries)
        {
            if (juce::File (binary).getFileNameWithoutExtension() != name)
                continue;
            juce::OwnedArray<juce::PluginDescription> found;
            juce::VST3PluginFormat vst3;
            vst3.findAllTypesForFile (found, bundleOf (binary).getFullPathName());
            if (found.size() == 1)
                return *found[0];
        }
        return {};
    }

    static const char* binaryOf (const juce::String& name)
    {
        for (const char* binary : partBinaries)
            if (juce::File (binary).getFileNameWithoutExtension() == name)
                return binary;
        return nullptr;
    }

    static std::unique_ptr<juce::AudioPluginInstance> load (const juce::PluginDescription& d, double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (d, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    inline static juce::AudioPluginFormatManager formats;
};

std::vector<juce::String> factoryNames()
{
    std::vector<juce::String> names;
    for (const auto& p : k76::buildFactoryPresets())
        names.push_back (p.name);
    return names;
}
} // namespace

TEST_F (PartHost, EveryOneStageBuildIsBuilt)
{
    ASSERT_EQ (std::size (partBinaries), partBuilds().size());
    for (const auto& build : partBuilds())
        EXPECT_NE (binaryOf (build.name), nullptr) << build.name;
}

TEST_F (PartHost, DescribesEachBuild)
{
    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        const auto d = describe (build.name);
        ASSERT_EQ (d.name, build.name);
        EXPECT_EQ (d.manufacturerName, "Norvale");
        EXPECT_EQ (d.version, "1.1.1");
        EXPECT_TRUE (d.category.contains ("Fx"));
        EXPECT_EQ (d.numInputChannels, 2);
        EXPECT_EQ (d.numOutputChannels, 2);

        // Processor and controller classes both end in the plug-in code.
        const auto codes = classCodes (binaryOf (build.name));
        ASSERT_FALSE (codes.empty());
        for (const auto& code : codes)
            EXPECT_EQ (code, build.pluginCode);
    }
}

TEST_F (PartHost, ExposesOnlyTheStagesParametersAndItsPrograms)
{
    const auto names = factoryNames();
    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        auto plugin = load (describe (build.name));
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getName(), build.name);

        // The stage's parameters in layout order, then the wrapper's program parameter.
        const auto& params = plugin->getParameters();
        ASSERT_EQ ((size_t) params.size(), build.parameters.size() + 1);
        for (size_t i = 0; i < build.parameters.size(); ++i)
        {
            EXPECT_EQ (params[(int) i]->getName (100), build.parameters[i]) << "parameter " << i + 1;
            EXPECT_EQ (params[(int) i]->getValue(), params[(int) i]->getDefaultValue()) << build.parameters[i];
        }
        EXPECT_EQ (params[(int) build.parameters.size()]->getName (100), "Program");
        ASSERT_NE (plugin->getBypassParameter(), nullptr);
        EXPECT_EQ (plugin->getBypassParameter()->getName (100), "Bypass");

        // The stage's own switch starts on, the Loudness build's included.
        auto* stageSwitch = parameterNamed (*plugin, build.stageSwitch);
        ASSERT_NE (stageSwitch, nullptr);
        EXPECT_EQ (stageSwitch->getText (stageSwitch->getDefaultValue(), 100), "On");
        EXPECT_EQ (stageSwitch->getValue(), 1.0f);

        // "Default", then the kept factory presets in table order.
        ASSERT_EQ (plugin->getNumPrograms(), (int) build.keptPresets.size() + 1);
        EXPECT_EQ (plugin->getProgramName (0), "Default");
        for (size_t k = 0; k < build.keptPresets.size(); ++k)
            EXPECT_EQ (plugin->getProgramName ((int) k + 1), names[(size_t) build.keptPresets[k] - 1]) << "program " << k + 1;
    }
}

TEST_F (PartHost, AProgramChangeTurnsTheStageBackOn)
{
    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        auto plugin = load (describe (build.name));
        ASSERT_NE (plugin, nullptr);
        auto* stageSwitch = parameterNamed (*plugin, build.stageSwitch);
        ASSERT_NE (stageSwitch, nullptr);

        plugin->prepareToPlay (48000.0, 256);
        stageSwitch->beginChangeGesture();
        stageSwitch->setValueNotifyingHost (0.0f);
        stageSwitch->endChangeGesture();
        processOneBlock (*plugin);
        ASSERT_EQ (savedValue (*plugin, build.stageSwitchId), 0.0);

        // The kept presets leave the stage's switch out: it takes its default, on.
        plugin->setCurrentProgram (1);
        pump (100);
        EXPECT_EQ (plugin->getCurrentProgram(), 1);
        EXPECT_EQ (savedValue (*plugin, build.stageSwitchId), 1.0);
        plugin->releaseResources();
    }
}

TEST_F (PartHost, PassesAudioWithTheReportedLatency)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const auto noise = k76test::pinkNoise (0.05, 48000, 7);

    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        auto plugin = load (describe (build.name), rate, block);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (rate, block);
        pump (100);
        const int latency = plugin->getLatencySamples();
        EXPECT_GT (latency, 0);

        auto audio = k76test::toStereo (noise);
        juce::MidiBuffer midi;
        for (int start = 0; start < audio.getNumSamples(); start += block)
        {
            juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), 2, start, std::min (block, audio.getNumSamples() - start));
            plugin->processBlock (part, midi);
        }

        const std::vector<float> out (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_GT (k76test::rms (out, 24000), 0.01);
        EXPECT_EQ (k76test::bestLag (noise, out, 200), latency);
        plugin->releaseResources();
    }
}

TEST_F (PartHost, EachEditorOpensAtItsNaturalSizeAndShowsItsStage)
{
    const kittest::PointerLock display; // other test programs' windows stay out of the picture
    ignoreXErrors();
    const auto speech = k76test::speech (48000.0, 0.5f);
    ASSERT_FALSE (speech.empty()) << "espeak-ng is needed";

    for (const auto& build : partBuilds())
    {
        SCOPED_TRACE (build.name);
        auto plugin = load (describe (build.name));
        ASSERT_NE (plugin, nullptr);
        plugin->enableAllBuses();
        plugin->prepareToPlay (48000.0, 512);

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        ignoreXErrors();
        // A first opening: no window settings yet.
        EXPECT_EQ (editor->getWidth(), build.contentWidth);
        EXPECT_EQ (editor->getHeight(), 672);
        {
            HostWindow window (*editor);
            runWithSpeech (*plugin, speech, 1500);

            const auto png = juce::File (K76_SCREENSHOT_DIR).getChildFile ("editor-" + juce::String (build.name).removeCharacters (" ") + ".png");
            ASSERT_TRUE (grab (window, png)) << "ImageMagick's import is needed";
            const auto image = juce::ImageFileFormat::loadFrom (png);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), build.contentWidth);
            EXPECT_EQ (image.getHeight(), 672);

            // Not a black window: the background, the panel box and the header's light text.
            EXPECT_EQ (argbAt (image, 4, 300), 0xff0f1012u);
            EXPECT_EQ (argbAt (image, 14, 300), 0xff1e1f24u);
            int lightInHeader = 0;
            for (int y = 10; y < 48; ++y)
                for (int x = 10; x < build.contentWidth - 10; ++x)
                    lightInHeader += image.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
            EXPECT_GT (lightInHeader, 50);
        }
        editor.reset();
        plugin->releaseResources();
    }
}
