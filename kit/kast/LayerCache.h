#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kast
{
// What a component paints below its live parts, together with everything
// painted beneath it, kept in an opaque image and copied back while nothing
// it depends on has changed. A copy at a whole-pixel offset without scaling
// gives exactly the pixels that painting again would, so the cache changes
// no picture; it spares the paths, gradients, shadows and texts of the
// static layers under a knob, meter or display that moves.
//
// The layers form a chain: a root (an editor content whose static drawing
// fills its whole area with an opaque colour) and below it layered
// components, each on a layered parent. A layer whose chain reaches a root
// unscaled, with no earlier sibling and no live part of its parent under
// it, is attached: it marks its component opaque, so that the framework
// paints nothing beneath it, and draws from its cache. Any other layer
// (a component on its own, in a scaled window, in another window) is not
// opaque and paints directly, as if it had no cache.
class LayerCache : private juce::ComponentListener
{
public:
    // A component that keeps a layer cache: what its static drawing depends
    // on, and that drawing.
    struct Owner
    {
        virtual ~Owner() = default;
        virtual LayerCache& getLayerCache() noexcept = 0;
        virtual juce::uint64 getLayerKey() { return 0; }
        virtual void paintLayer (juce::Graphics&) = 0;
        // True when the owner paints, above its layer, whatever the earlier
        // siblings it overlaps paint live within its area: it can then
        // attach over them while they are attached layers, and its cache
        // holds their static drawing (and their layered children's) there.
        virtual bool coversEarlierSiblings() { return false; }
    };

    // A cache key made from the values a layer's static drawing depends on.
    struct Key
    {
        Key& add (juce::uint64 v) noexcept;
        Key& add (int v) noexcept { return add ((juce::uint64) (juce::int64) v); }
        Key& add (bool v) noexcept { return add ((juce::uint64) (v ? 1 : 0)); }
        Key& add (float v) noexcept;
        Key& add (double v) noexcept;
        Key& add (juce::Rectangle<int> r) noexcept { return add (r.getX()).add (r.getY()).add (r.getWidth()).add (r.getHeight()); }
        Key& add (const juce::String& s) noexcept { return add ((juce::uint64) s.hashCode64()); }
        juce::uint64 value = 0xcbf29ce484222325ull;
    };

    // owner is the component that is also the Owner; a root's static
    // drawing must fill its whole area with an opaque colour. The owner
    // declares its layer before its child components: the layers below
    // reach it while the children are taken away, so it outlives them.
    LayerCache (juce::Component& owner, bool isRoot = false);
    // A second layer of the same component, drawn by its own painter (with
    // the owner's key): another state of the same static drawing.
    LayerCache (juce::Component& owner, std::function<void (juce::Graphics&)> painter);
    ~LayerCache() override;

    // Paints the owner's static layer: from the cache when attached (built
    // again first when its key, size or place, or a cache beneath it,
    // changed), else directly. The owner paints its live parts after it.
    // Returns true when the cache was drawn.
    bool paint (juce::Graphics& g);

    // Copies one area of the cached layer; false (nothing drawn) when the
    // cache cannot be used.
    bool paintArea (juce::Graphics& g, juce::Rectangle<int> area);

    // The area (in the owner's coordinates) where the owner paints live
    // parts above its layer: a child over it cannot attach.
    void setLiveArea (juce::Rectangle<int> area);

    // Decides again whether the layer is attached (and its component
    // opaque), for this layer and every layer below the component.
    static void refreshTree (juce::Component& top);

    bool isAttached() const noexcept { return attached; }
    // A second layer takes the attachment of the component's own layer.
    void follow (const LayerCache& primary) noexcept { attached = primary.attached; }
    // How often the cache was built, for tests.
    juce::uint32 getGeneration() const noexcept { return generation; }

private:
    void refresh (bool unscaled);
    bool computeAttached (bool unscaled) const;
    static void refreshBelow (juce::Component& top, bool unscaled);
    // Decides again for the parent's layers when the parent keeps one (this layer and its
    // siblings), else for this layer's own tree.
    void refreshWithSiblings();
    LayerCache* parentLayer() const;
    // The earlier siblings whose static drawing lies under this layer.
    void forEachUnderlay (const std::function<void (juce::Component&, LayerCache&)>& visit) const;
    // Brings this layer and its attached children up to date and folds
    // their pictures' identities into stamp; false when one cannot be used.
    bool stampComposite (juce::uint64& stamp);
    // Draws this layer and its attached children's layers over it.
    void paintComposite (juce::Graphics& g);
    // Builds the cache again when stale; false when it cannot be used.
    bool ensure();
    void paintBeneath (juce::Graphics& g);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentChildrenChanged (juce::Component&) override;

    juce::Component& component;
    const bool isRoot;
    std::function<void (juce::Graphics&)> painter;
    bool attached = false;
    juce::Rectangle<int> liveArea;

    // Two pictures, so that a layer that switches between two states (a
    // knob that starts and stops glowing) keeps both.
    struct Slot
    {
        juce::Image image;
        juce::uint64 key = 0;
        juce::uint32 parentGeneration = 0;
        juce::uint64 underlay = 0;
        const LayerCache* parent = nullptr;
        juce::Point<int> position;
        juce::uint32 generation = 0;
        juce::uint32 lastUse = 0;
    };
    Slot slots[2];
    Slot* current = nullptr;
    juce::uint32 uses = 0;
    juce::uint32 generation = 0;
};
} // namespace kast
