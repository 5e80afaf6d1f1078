#pragma once

// The panel gallery's sections. Each section is one .cpp file in this folder
// that registers itself at start-up; the gallery's main draws every section
// with a fresh, prepared processor and packs them into panel-gallery.png.
//
// A section:
//
//     #include "tests/panels/gallery/GallerySection.h"
//
//     namespace
//     {
//     void drawCompressor (juce::Graphics& g, panelgallery::Feed& feed)
//     {
//         CompressorPanel panel (feed.processor.getParameterState());
//         feed.show (panel, 168, 548);             // look-and-feel, size, margins as in the strip
//         feed.play (4.0, [&] (const auto& r, float dt) { panel.update (r, dt); });
//         feed.draw (g, panel, 0, 0);              // g's origin is the section's top-left
//     }
//
//     const panelgallery::Registration section { 500, "Compressor", 168, 548, &drawCompressor };
//     } // namespace
//
// Sections are placed in the order of their order number (then name), left to
// right, wrapping into rows. Order numbers in use: 100 frames, 200 INPUT,
// 300 De-Esser, 400 Expander, 500 Compressor, 600 EQ, 700 Limiter,
// 800 OUTPUT, 900 preset bar.
#include "engine/Tessara.h"
#include "kit/kast/LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace panelgallery
{
// What a section draws with: a real processor (prepared at 48 kHz, 512-sample
// blocks, its parameters at their defaults), the product look, and speech to
// play through it.
struct Feed
{
    Tessara& processor;
    kast::LookAndFeel& look;

    using Tick = std::function<void (const Tessara::MeterReadings&, float elapsedSeconds)>;
    using Stop = std::function<bool (const Tessara::MeterReadings&)>;

    // Sets a parameter in real units, as a host would.
    void set (const char* id, float realValue);

    // Plays espeak-ng speech (looped, peak -6 dBFS, times gain) through the
    // processor for the given seconds and calls tick with a fresh
    // readMeterReadings() snapshot every 33 ms of audio, as the editor's timer
    // does. Afterwards it keeps playing (at most 3 seconds more) until stop
    // says yes, so the picture is taken at a live moment; the default stop
    // waits for a loud input (a word, not a gap). Returns the last readings.
    Tessara::MeterReadings play (double seconds, const Tick& tick, const Stop& stop = {}, float gain = 1.0f);

    // The product look, the size, and for panels (ModulePanel) nothing more:
    // margins are the caller's choice (setMargins as the strip sets them).
    void show (juce::Component& component, int width, int height);

    // Renders the component and draws it at (x, y) of the section.
    void draw (juce::Graphics& g, juce::Component& component, int x, int y);

    // A small grey caption at (x, y), 14 pixels high.
    void caption (juce::Graphics& g, const juce::String& text, int x, int y, int width = 300);
};

struct Section
{
    int order;
    const char* name;
    int width, height; // the area the section draws into
    void (*draw) (juce::Graphics&, Feed&);
};

// Every registered section, sorted by order, then name.
std::vector<Section> sections();

// Registers a section from a static object's constructor.
struct Registration
{
    Registration (int order, const char* name, int width, int height, void (*draw) (juce::Graphics&, Feed&));
};
} // namespace panelgallery
