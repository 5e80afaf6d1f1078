// Draws every registered gallery section (GallerySection.h) with its own
// processor and packs them into one PNG, so a person can look the panels over.
#include "kit/kast/ThemeFonts.h"
#include "tests/panels/gallery/GallerySection.h"
#include "tests/support/Signals.h"
#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <iostream>

namespace panelgallery
{
namespace
{
std::vector<Section>& registry()
{
    // Registrations run from static constructors in several source files, whose order is not
    // fixed. A local static is built on the first call, so it exists whichever one comes first.
    static std::vector<Section> all;
    return all;
}

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int tickSamples = 1600; // 33.3 ms

// Speech made once per run; pink-noise bursts when espeak-ng is missing.
const std::vector<float>& voice()
{
    static const std::vector<float> signal = [] {
        auto s = k76test::speech (sampleRate, 0.5f);
        // The fallback also keeps the signal from being empty, which play() relies on when it
        // wraps its position by the size. It runs in quarter seconds of 12000 samples: two loud,
        // then one at 0.02, so there are words and gaps.
        if (s.empty())
        {
            s = k76test::pinkNoise (0.1, (int) sampleRate * 4);
            for (size_t i = 0; i < s.size(); ++i)
                s[i] *= (i / 12000) % 3 == 2 ? 0.02f : 1.0f;
        }
        return s;
    }();
    return signal;
}
} // namespace

// Only the name's pointer is stored, so it has to stay valid for the whole run, as a string
// literal does.
Registration::Registration (int order, const char* name, int width, int height, void (*draw) (juce::Graphics&, Feed&))
{
    registry().push_back ({ order, name, width, height, draw });
}

std::vector<Section> sections()
{
    // Sorts a copy, which leaves the registry in the order of registration.
    auto all = registry();
    std::stable_sort (all.begin(), all.end(), [] (const Section& a, const Section& b) {
        return a.order != b.order ? a.order < b.order : juce::String (a.name) < juce::String (b.name);
    });
    return all;
}

void Feed::set (const char* id, float realValue)
{
    auto* p = processor.getParameterState().getParameter (id);
    jassert (p != nullptr);
    // Where jassert is compiled out, an unknown id is skipped and the section goes on with its
    // other settings.
    if (p != nullptr)
        p->setValueNotifyingHost (p->convertTo0to1 (realValue));
}

// Each call starts the speech from its beginning, while the processor carries on from the state
// the previous call left.
Tessara::MeterReadings Feed::play (double seconds, const Tick& tick, const Stop& stop, float gain)
{
    const auto& x = voice();
    const auto loudEnough = [] (const Tessara::MeterReadings& r) { return std::max (r.inputPeak[0], r.inputPeak[1]) > 0.3f; };
    // Both branches give a temporary, a copy of stop or the default, and the reference keeps it
    // alive until the function returns.
    const auto& done = stop ? stop : Stop (loudEnough);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    Tessara::MeterReadings last = processor.readMeterReadings();
    size_t position = 0;
    int sinceTick = 0;
    const auto total = (juce::int64) (seconds * sampleRate);
    // For play (3.0) the total is 144000 samples and the limit 288000, so a stop that never says
    // yes still ends the loop.
    const auto limit = total + (juce::int64) (3.0 * sampleRate);

    for (juce::int64 played = 0; played < limit; played += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float v = x[position] * gain;
            position = (position + 1) % x.size();
            block.setSample (0, i, v);
            block.setSample (1, i, v);
        }
        // The block is processed in place, so it is filled again from the speech on every pass.
        processor.processBlock (block, midi);

        sinceTick += blockSize;
        // Time is only checked at block ends: the count goes 512, 1024, 1536, 2048, so a tick
        // comes every fourth block and dt is about 0.043 s. Passing the real elapsed time keeps
        // the panel's movement true to the audio.
        if (sinceTick >= tickSamples)
        {
            const auto dt = (float) sinceTick / (float) sampleRate;
            sinceTick = 0;
            last = processor.readMeterReadings();
            if (tick)
                tick (last, dt);
            // Asked after the tick and with the same readings, so the panel has already been
            // updated with the moment that satisfied stop.
            if (played >= total && done (last))
                break;
        }
    }
    return last;
}

void Feed::show (juce::Component& component, int width, int height)
{
    component.setLookAndFeel (&look);
    component.setSize (width, height);
}

void Feed::draw (juce::Graphics& g, juce::Component& component, int x, int y)
{
    g.drawImageAt (component.createComponentSnapshot (component.getLocalBounds(), false, 1.0f), x, y);
}

void Feed::caption (juce::Graphics& g, const juce::String& text, int x, int y, int width)
{
    g.setColour (juce::Colour (0xff8a8c94));
    g.setFont (kast::ThemeFonts::labelFont (11.0f));
    g.drawText (text, x, y, width, 14, juce::Justification::left);
}
} // namespace panelgallery

namespace
{
constexpr int margin = 20, titleHeight = 22, rowWidth = 1800;

// Compares every second pixel in both directions with the top-left one; a single differing sample
// is enough to count as drawn.
bool uniform (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto first = image.getPixelAt (area.getX(), area.getY());
    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            if (image.getPixelAt (x, y) != first)
                return false;
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    k76test::prepareTestEnvironment();
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::File out (argc > 1 ? juce::File (juce::String (argv[1]))
                                   : juce::File::getCurrentWorkingDirectory().getChildFile ("panel-gallery.png"));

    const auto all = panelgallery::sections();
    if (all.empty())
    {
        std::cerr << "panel gallery: no sections registered\n";
        return 1;
    }

    // Rows of sections, left to right, wrapping at rowWidth.
    std::vector<juce::Rectangle<int>> places;
    int x = margin, y = margin, rowHeight = 0, width = 0;
    for (const auto& s : all)
    {
        // The first test keeps a section wider than a row from leaving an empty row above it. A
        // 904-pixel section at x = 20 moves x on to 944.
        if (x > margin && x + s.width > rowWidth)
        {
            x = margin;
            y += rowHeight + margin;
            rowHeight = 0;
        }
        // The place leaves out the title, so the blank check below cannot mistake a title for
        // content.
        places.emplace_back (x, y + titleHeight, s.width, s.height);
        x += s.width + margin;
        width = std::max (width, x);
        rowHeight = std::max (rowHeight, titleHeight + s.height);
    }
    // The last row is never closed by a wrap, so its height is added here.
    const int height = y + rowHeight + margin;

    kast::LookAndFeel look;
    juce::Image image (juce::Image::ARGB, width, height, true);
    int failures = 0;
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1c1d21));
        for (size_t i = 0; i < all.size(); ++i)
        {
            const auto& s = all[i];
            const auto area = places[i];
            g.setColour (juce::Colour (0xffe8e8ec));
            g.setFont (kast::ThemeFonts::condensedFont (14.0f, 2));
            g.drawText (s.name, area.getX(), area.getY() - titleHeight, area.getWidth(), titleHeight - 4,
                        juce::Justification::bottomLeft);

            // Settings made by one section end with its processor. The rate and block size must
            // match the ones play() uses.
            Tessara processor;
            processor.prepareToPlay (48000.0, 512);
            panelgallery::Feed feed { processor, look };
            {
                juce::Graphics::ScopedSaveState saved (g);
                // The clip is given in image coordinates, so it comes before the origin moves. The
                // saved state undoes both for the next title.
                g.reduceClipRegion (area);
                g.setOrigin (area.getPosition());
                s.draw (g, feed);
            }
            processor.releaseResources();

            std::cout << "section " << s.name << " " << s.width << "x" << s.height << "\n";
        }
    }
    // Runs once the Graphics is gone and the drawing finished. A blank section does not stop the
    // image from being written, but it makes the exit code 1.
    for (size_t i = 0; i < all.size(); ++i)
        if (uniform (image, places[i]))
        {
            std::cerr << "panel gallery: section \"" << all[i].name << "\" drew nothing\n";
            ++failures;
        }

    // The stream would open an existing file at its end and append, so the old picture is removed
    // first.
    out.deleteFile();
    juce::FileOutputStream stream (out);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "panel gallery: cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << out.getFullPathName() << " (" << width << "x" << height << ")\n";
    return failures == 0 ? 0 : 1;
}
