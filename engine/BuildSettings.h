#pragma once

namespace juce
{
class AudioProcessorEditor;
}
class Tessara;

namespace k76
{
// What makes one deliverable differ from another, fixed at build time.
struct BuildSettings
{
    // The framework's plug-in name: "K-76" for the full strip, "K-76 EQ", ...
    const char* pluginName = "K-76";
    // Empty for the full strip; otherwise the id prefix of the build's stage ("eq", ...).
    const char* stagePrefix = "";
    // Creates the build's editor; null gives JUCE's generic editor.
    juce::AudioProcessorEditor* (*createEditor) (Tessara&) = nullptr;

    bool isOneStage() const noexcept { return stagePrefix != nullptr && stagePrefix[0] != 0; }

    static const BuildSettings& fullStrip()
    {
        static const BuildSettings settings {};
        return settings;
    }
};
} // namespace k76
