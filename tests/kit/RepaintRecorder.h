#pragma once

// What a component tree asks the screen to redraw: the tree is put on the
// desktop inside a window whose native side only records the areas that
// repaint() reaches, so that a test can tell which parts of an editor a
// timer tick repaints (and that a tick with nothing new repaints nothing).
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kittest
{
class RepaintRecorder : public juce::Component
{
public:
    // Holds content at its own size, on the desktop, until destroyed.
    explicit RepaintRecorder (juce::Component& contentToWatch) : content (contentToWatch)
    {
        setOpaque (true);
        addAndMakeVisible (content);
        content.setTopLeftPosition (0, 0);
        setSize (content.getWidth(), content.getHeight());
        addToDesktop (0);
        setVisible (true);
    }

    ~RepaintRecorder() override
    {
        removeFromDesktop();
        removeChildComponent (&content);
    }

    void paint (juce::Graphics&) override {}

    // Forgets what was asked so far.
    void clear()
    {
        areas.clear();
        requested.clear();
    }

    // Every area asked since the last clear(), in the content's coordinates.
    const juce::RectangleList<int>& getAreas() const noexcept { return areas; }
    bool isEmpty() const noexcept { return areas.isEmpty(); }
    // How many repaints reached the screen since the last clear(), and each one's area.
    int getRequests() const noexcept { return (int) requested.size(); }
    const std::vector<juce::Rectangle<int>>& getRequested() const noexcept { return requested; }

    // True when the area asked covers some of this component (a descendant
    // of the content).
    bool touched (const juce::Component& c) const { return areas.intersects (boundsOf (c)); }

    // True when every area asked lies inside the union of these components.
    bool onlyInside (std::initializer_list<const juce::Component*> allowed) const
    {
        juce::RectangleList<int> rest (areas);
        for (const auto* c : allowed)
            rest.subtract (boundsOf (*c));
        return rest.isEmpty();
    }

    // The content's deepest visible components whose bounds meet an asked
    // area, for a readable failure message.
    juce::String describe() const
    {
        juce::StringArray names;
        for (const auto& r : areas)
        {
            auto* c = content.getComponentAt (r.getCentre());
            juce::String name = c == nullptr ? juce::String ("?") : c->getName();
            if (c != nullptr && name.isEmpty())
                name = typeid (*c).name();
            names.add (r.toString() + " " + name);
        }
        return names.joinIntoString ("; ");
    }

    // The content as it draws now.
    juce::Image snapshot() const { return snapshot (content.getLocalBounds()); }
    juce::Image snapshot (juce::Rectangle<int> area) const { return content.createComponentSnapshot (area, false, 1.0f); }

    // How many of the repaints asked since the last clear() cover no pixel that differs between
    // two snapshots of the same area: paints of what did not change.
    int repaintsOfNoChange (const juce::Image& before, const juce::Image& after) const
    {
        const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (after, juce::Image::BitmapData::readOnly);
        int unchanged = 0;
        for (const auto& r : requested)
        {
            const auto area = r.getIntersection ({ juce::jmin (a.width, b.width), juce::jmin (a.height, b.height) });
            bool changed = false;
            for (int y = area.getY(); y < area.getBottom() && ! changed; ++y)
                for (int x = area.getX(); x < area.getRight() && ! changed; ++x)
                    changed = a.getPixelColour (x, y) != b.getPixelColour (x, y);
            unchanged += (changed || area.isEmpty()) ? 0 : 1;
        }
        return unchanged;
    }

    // The pixels that differ between two snapshots outside every area asked
    // since the last clear(): what the screen would still show stale. Empty
    // when every change was asked for. Differences of at most `tolerance` in
    // every channel are let pass.
    juce::String stalePixels (const juce::Image& before, const juce::Image& after, int tolerance = 0) const
    {
        const juce::Image::BitmapData a (before, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (after, juce::Image::BitmapData::readOnly);
        juce::RectangleList<int> stale;
        int largest = 0;
        for (int y = 0; y < juce::jmin (a.height, b.height); ++y)
            for (int x = 0; x < juce::jmin (a.width, b.width); ++x)
            {
                const auto p = a.getPixelColour (x, y), q = b.getPixelColour (x, y);
                const int d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));
                if (d > tolerance && ! areas.containsPoint ({ x, y }))
                {
                    stale.add ({ x, y, 1, 1 });
                    largest = juce::jmax (largest, d);
                }
            }
        stale.consolidate();
        return stale.isEmpty() ? juce::String()
                               : stale.getBounds().toString() + " (" + juce::String (stale.getNumRectangles()) + " runs, largest difference "
                                     + juce::String (largest) + ")";
    }

    juce::Rectangle<int> boundsOf (const juce::Component& c) const
    {
        return content.getLocalArea (&c, c.getLocalBounds());
    }

protected:
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new Peer (*this, styleFlags); }

private:
    struct Peer : public juce::ComponentPeer
    {
        Peer (RepaintRecorder& owner, int flags) : juce::ComponentPeer (owner, flags), recorder (owner) {}

        void* getNativeHandle() const override { return nullptr; }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& b, bool) override { bounds = b; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return false; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void repaint (const juce::Rectangle<int>& area) override
        {
            // The recorder's own coordinates are the content's (it sits at 0, 0).
            recorder.areas.add (area.getIntersection (recorder.getLocalBounds()));
            recorder.requested.push_back (area.getIntersection (recorder.getLocalBounds()));
        }
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

        RepaintRecorder& recorder;
        juce::Rectangle<int> bounds;
    };

    juce::Component& content;
    juce::RectangleList<int> areas;
    std::vector<juce::Rectangle<int>> requested;
};
} // namespace kittest
