/*
 * Counts parameter gestures and value changes as a listener on an audio processor, keyed by
 * parameter id, so that a test can act, read the counts and clear them between steps.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace k76test
{
// Records what a host would see of a processor's parameters: gesture begins
// and ends and value notifications, by parameter id.
struct GestureLog : juce::AudioProcessorListener
{
    // Listening starts here and ends in the destructor, which still calls the processor, so the
    // processor must outlive the log.
    explicit GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[idOf (index)]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[idOf (index)]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[idOf (index)]; }

    int totalBegins() const { return total (begins); }
    int totalEnds() const { return total (ends); }
    int totalChanges() const { return total (changes); }
    void clear()
    {
        begins.clear();
        ends.clear();
        changes.clear();
    }

    std::map<juce::String, int> begins, ends, changes;

private:
    juce::String idOf (int index) const
    {
        // A parameter without an id is counted under its index, so index 3 becomes "3". An index
        // out of range gives a null pointer from juce::Array, fails the cast and ends up there
        // too.
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
            return p->paramID;
        return juce::String (index);
    }
    static int total (const std::map<juce::String, int>& m)
    {
        int n = 0;
        for (const auto& [id, count] : m)
            n += count;
        return n;
    }

    juce::AudioProcessor& processor;
};
} // namespace k76test
