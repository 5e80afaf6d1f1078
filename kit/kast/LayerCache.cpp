/*
 * Keeps the pictures of nested components in images, so that a repaint can copy pixels instead of
 * drawing again. Component events lead to refresh, which decides whether a layer is attached, that
 * is, whether all that lies beneath it is cached too. Painting goes through ensure, which first
 * brings the parent up to date, then looks for a slot that still fits, and otherwise draws one
 * from the parent's pixels, the covered siblings and the owner's own painting. Generation numbers
 * carry a change from a layer to those built on it. Where the cache cannot be used, paint draws
 * directly.
 */
#include "kit/kast/LayerCache.h"

#include "kit/kast/SoftwareFill.h"

#include <cstring>

namespace kast
{
namespace
{
constexpr juce::uint64 mixPrime = 0x100000001b3ull;

// Where the owner's origin lies in its top-level component (the window a
// paint of the whole editor draws on).
juce::Point<int> placeInWindow (const juce::Component& owner)
{
    juce::Point<int> at;
    // Stops before adding the top-level component's own position, which is a place on the screen
    // and not in the window. An owner at (5, 5) in a panel at (10, 20) of the window gives (15,
    // 25).
    for (auto* c = &owner; c->getParentComponent() != nullptr && ! c->isTransformed(); c = c->getParentComponent())
        at += c->getPosition();
    return at;
}

// The part of the owner that can show: its bounds within those of every
// ancestor, in the owner's coordinates.
juce::Rectangle<int> visibleArea (const juce::Component& owner)
{
    auto area = owner.getLocalBounds();
    juce::Point<int> offset;
    // Each turn moves the area into the parent's coordinates and clips it there; the summed offset
    // brings it back at the end. An owner 100 wide at x = -20 in a parent 60 wide becomes -20..80,
    // is clipped to 0..60 and returns as 20..80.
    for (auto* c = &owner; c->getParentComponent() != nullptr && ! c->isTransformed(); c = c->getParentComponent())
    {
        offset += c->getPosition();
        area = (area + c->getPosition()).getIntersection (c->getParentComponent()->getLocalBounds());
    }
    return area - offset;
}

// True when nothing scales the component on its way to the screen.
bool drawnUnscaled (const juce::Component& c)
{
    // Any transform counts, even one that only moves the component, since the images are copied
    // pixel for pixel.
    for (auto* p = &c; p != nullptr; p = p->getParentComponent())
    {
        if (p->isTransformed())
            return false;
        if (auto* peer = p->getPeer(); peer != nullptr && p->isOnDesktop() && peer->getPlatformScaleFactor() != 1.0)
            return false;
    }
    return juce::Desktop::getInstance().getGlobalScaleFactor() == 1.0f;
}
} // namespace

// Mixes in one byte at a time, lowest first, as FNV-1a does. The result depends on order, so a key
// must add its parts in the same sequence each time.
LayerCache::Key& LayerCache::Key::add (juce::uint64 v) noexcept
{
    for (int i = 0; i < 8; ++i)
        value = (value ^ ((v >> (8 * i)) & 0xffu)) * mixPrime;
    return *this;
}

// Hashes the bit pattern, not the number: 0.0 and -0.0 give different keys, which costs at most a
// needless redraw.
LayerCache::Key& LayerCache::Key::add (float v) noexcept
{
    juce::uint32 bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return add ((juce::uint64) bits);
}

LayerCache::Key& LayerCache::Key::add (double v) noexcept
{
    juce::uint64 bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return add (bits);
}

LayerCache::LayerCache (juce::Component& owner, bool root) : component (owner), isRoot (root)
{
    component.addComponentListener (this);
}

LayerCache::LayerCache (juce::Component& owner, std::function<void (juce::Graphics&)> paintFunction)
    : component (owner), isRoot (false), painter (std::move (paintFunction))
{
    component.addComponentListener (this);
}

LayerCache::~LayerCache() { component.removeComponentListener (this); }

// Null when the component has no parent or its parent keeps no layer; the cast passes a null
// parent through.
LayerCache* LayerCache::parentLayer() const
{
    if (auto* owner = dynamic_cast<Owner*> (component.getParentComponent()))
        return &owner->getLayerCache();
    return nullptr;
}

// A layer's image includes what lies behind it, so it may be attached only if each thing behind it
// is in a cache as well. The parent's attached flag is read as it stands, so parents have to be
// refreshed before their children.
bool LayerCache::computeAttached (bool unscaled) const
{
    if (component.getWidth() <= 0 || component.getHeight() <= 0 || ! unscaled)
        return false;
    if (isRoot)
        return true;

    auto* parent = parentLayer();
    if (parent == nullptr || ! parent->attached)
        return false;

    // Whatever an earlier sibling or the parent's live part paints under
    // the component is in no cache.
    const auto bounds = component.getBounds();
    if (parent->liveArea.intersects (bounds))
        return false;
    auto* owner = dynamic_cast<Owner*> (&component);
    const bool covers = owner != nullptr && owner->coversEarlierSiblings();
    for (auto* sibling : component.getParentComponent()->getChildren())
    {
        // Children are listed from back to front, so the siblings after this one lie above it and
        // do not matter.
        if (sibling == &component)
            break;
        if (sibling->isVisible() && sibling->getBounds().intersects (bounds))
        {
            auto* under = dynamic_cast<Owner*> (sibling);
            // Even an owner that covers its siblings needs them attached, because their pixels are
            // copied into its image.
            if (! covers || under == nullptr || sibling->isTransformed() || ! under->getLayerCache().attached)
                return false;
        }
    }
    return true;
}

// Visits from back to front, the order in which the siblings have to be drawn. A sibling need not
// be attached to be visited, so the visitor has to check that.
void LayerCache::forEachUnderlay (const std::function<void (juce::Component&, LayerCache&)>& visit) const
{
    auto* owner = dynamic_cast<Owner*> (&component);
    auto* parent = component.getParentComponent();
    if (owner == nullptr || parent == nullptr || ! owner->coversEarlierSiblings())
        return;
    const auto bounds = component.getBounds();
    for (auto* sibling : parent->getChildren())
    {
        if (sibling == &component)
            break;
        if (sibling->isVisible() && sibling->getBounds().intersects (bounds))
            if (auto* under = dynamic_cast<Owner*> (sibling))
                visit (*sibling, under->getLayerCache());
    }
}

// Brings this layer and its attached children up to date and folds the address and generation of
// each into the stamp, so a redraw anywhere in the subtree changes the result. After false the
// stamp may be half built and must not be used.
bool LayerCache::stampComposite (juce::uint64& stamp)
{
    if (! ensure())
        return false;
    Key key;
    key.value = stamp;
    stamp = key.add ((juce::uint64) reinterpret_cast<std::uintptr_t> (this)).add ((juce::uint64) current->generation).value;
    for (auto* child : component.getChildren())
        if (auto* owner = dynamic_cast<Owner*> (child); owner != nullptr && child->isVisible() && owner->getLayerCache().attached)
            if (! owner->getLayerCache().stampComposite (stamp))
                return false;
    return true;
}

// Reads current without a check, so a successful stampComposite has to come first.
void LayerCache::paintComposite (juce::Graphics& g)
{
    g.drawImageAt (current->image, 0, 0);
    for (auto* child : component.getChildren())
    {
        if (auto* owner = dynamic_cast<Owner*> (child); owner != nullptr && child->isVisible() && owner->getLayerCache().attached)
        {
            juce::Graphics::ScopedSaveState saved (g);
            // Clipped before the origin moves, because the child's bounds are in this component's
            // coordinates.
            g.reduceClipRegion (child->getBounds());
            g.setOrigin (child->getPosition());
            owner->getLayerCache().paintComposite (g);
        }
    }
}

void LayerCache::refresh (bool unscaled)
{
    if (painter)
        return; // a second layer follows the first
    const bool now = computeAttached (unscaled);
    if (now != attached)
    {
        attached = now;
        // An opaque component is drawn without its parent being painted behind it, which holds
        // here because the image already contains the parent's pixels.
        component.setOpaque (now);
        if (! now)
            for (auto& slot : slots)
                slot = {};
        // Must not go on pointing at a slot that was just emptied; ensure sets it again.
        current = nullptr;
        component.repaint();
    }
}

void LayerCache::refreshBelow (juce::Component& top, bool unscaled)
{
    // Only layers lie under layers: a component that keeps none ends the walk.
    auto* owner = dynamic_cast<Owner*> (&top);
    if (owner == nullptr)
        return;
    // The layer itself comes before its children, which read its new attached state.
    owner->getLayerCache().refresh (unscaled);
    for (auto* child : top.getChildren())
        refreshBelow (*child, unscaled && ! child->isTransformed());
}

// Looks for the topmost owners below the given component and hands each to refreshBelow, so
// components without a layer may stand above them.
void LayerCache::refreshTree (juce::Component& top)
{
    const bool unscaled = drawnUnscaled (top);
    if (dynamic_cast<Owner*> (&top) != nullptr)
    {
        refreshBelow (top, unscaled);
        return;
    }
    for (auto* child : top.getChildren())
        refreshTree (*child);
}

void LayerCache::setLiveArea (juce::Rectangle<int> area)
{
    if (area == liveArea)
        return;
    // Stored before the refresh, since the children compare their bounds with it there. This
    // layer's own state does not depend on it.
    liveArea = area;
    for (auto* child : component.getChildren())
        refreshTree (*child);
}

// Starts at the parent when that has a layer, because a move here can attach or detach the
// siblings in front as well.
void LayerCache::refreshWithSiblings()
{
    auto* parent = component.getParentComponent();
    refreshTree (parent != nullptr && dynamic_cast<Owner*> (parent) != nullptr ? *parent : component);
}

// A layer that moves, shows or hides can come to lie over or under its siblings.
void LayerCache::componentMovedOrResized (juce::Component&, bool, bool) { refreshWithSiblings(); }

void LayerCache::componentChildrenChanged (juce::Component&) { refreshTree (component); }
// JUCE reports a hierarchy change to each component below it, parents first, so refreshing this
// one layer is enough.
void LayerCache::componentParentHierarchyChanged (juce::Component&) { refresh (drawnUnscaled (component)); }
void LayerCache::componentVisibilityChanged (juce::Component&) { refreshWithSiblings(); }

// On true, current points to an image that is up to date, and so does that of each layer up to the
// root. On false nothing may be read from the cache and the caller has to draw by itself.
bool LayerCache::ensure()
{
    if (! attached)
        return false;

    const LayerCache* parent = nullptr;
    if (! isRoot)
    {
        // The parent goes first because its current image and generation are both read below.
        auto* p = parentLayer();
        if (p == nullptr || ! p->ensure())
            return false;
        parent = p;
    }

    // What the earlier siblings it covers keep in their caches.
    juce::uint64 underlay = 0;
    bool underlaysReady = true;
    forEachUnderlay ([&] (juce::Component&, LayerCache& under) {
        // The first sibling that fails stops the stamping of the rest, as the attempt is given up
        // anyway.
        underlaysReady = underlaysReady && under.attached && under.stampComposite (underlay);
    });
    if (! underlaysReady)
        return false;

    auto* owner = dynamic_cast<Owner*> (&component);
    const auto key = owner->getLayerKey();
    const int w = component.getWidth(), h = component.getHeight();
    const auto position = component.getPosition();
    // Size and position are compared here, so owners need not put them in their keys. Position
    // counts even at equal size, because another part of the parent then lies behind the
    // component.
    const auto fits = [&] (const Slot& slot) {
        return slot.image.isValid() && slot.image.getWidth() == w && slot.image.getHeight() == h && slot.key == key
               && slot.parent == parent && slot.position == position && slot.underlay == underlay
               && (parent == nullptr || slot.parentGeneration == parent->current->generation);
    };

    ++uses;
    for (auto& slot : slots)
    {
        if (fits (slot))
        {
            slot.lastUse = uses;
            current = &slot;
            return true;
        }
    }

    // Replaces the slot used longer ago: with last uses 7 and 5 it is slots[1]. Two states that
    // alternate, such as hover on and off, can thus both stay cached.
    auto& slot = slots[0].lastUse <= slots[1].lastUse ? slots[0] : slots[1];
    if (slot.image.isValid() && slot.image.getWidth() == w && slot.image.getHeight() == h)
        slot.image.clear (slot.image.getBounds());
    else
        slot.image = juce::Image (juce::Image::RGB, w, h, true, juce::SoftwareImageType());

    {
        const auto at = placeInWindow (component);
        // The cache seen as the part of the window that starts at `at`: drawn
        // as a paint of the whole window draws there. Only its own area (the
        // renderer's clip) is touched.
        const auto placed = placedImage (slot.image, at, at.x + w, at.y + h);
        juce::LowLevelGraphicsSoftwareRenderer renderer (placed, at, juce::RectangleList<int> (visibleArea (component) + at));
        juce::Graphics g (renderer);
        // Shifted so that the parent's pixel at this component's position lands at (0, 0): for a
        // component at (30, 10) the image is drawn at (-30, -10).
        if (parent != nullptr)
            g.drawImageAt (parent->current->image, -position.x, -position.y);
        forEachUnderlay ([&] (juce::Component& sibling, LayerCache& under) {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (sibling.getBounds() - position);
            g.setOrigin (sibling.getPosition() - position);
            under.paintComposite (g);
        });
        if (painter)
            painter (g);
        else
            owner->paintLayer (g);
    }

    slot.key = key;
    slot.underlay = underlay;
    slot.parent = parent;
    slot.position = position;
    slot.parentGeneration = parent != nullptr ? parent->current->generation : 0;
    // A new number for each redraw makes the images built on this one stale. Returning to a kept
    // slot brings its old number back, so a child image made from generation 4 fits again once the
    // parent shows generation 4 again.
    slot.generation = ++generation;
    slot.lastUse = uses;
    current = &slot;
    return true;
}

void LayerCache::paintBeneath (juce::Graphics& g)
{
    // Only while the component is opaque but cannot draw from its cache
    // (a context scaled where the window is not): what its parent paints.
    auto* parent = component.getParentComponent();
    auto* owner = dynamic_cast<Owner*> (parent);
    if (owner == nullptr)
        return;
    juce::Graphics::ScopedSaveState saved (g);
    // The parent's paint may in turn call paintBeneath, so the drawing climbs until a layer can
    // use its cache or is the root.
    g.setOrigin (-component.getPosition());
    owner->getLayerCache().paint (g);
}

// False means that nothing was drawn and the caller has to paint the area. An area outside the
// image draws nothing yet returns true.
bool LayerCache::paintArea (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (! (attached && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f && ensure()))
        return false;
    const auto a = area.getIntersection (current->image.getBounds());
    if (! a.isEmpty())
        g.drawImage (current->image, a.getX(), a.getY(), a.getWidth(), a.getHeight(), a.getX(), a.getY(), a.getWidth(), a.getHeight());
    return true;
}

bool LayerCache::paint (juce::Graphics& g)
{
    // The scale is tested before ensure, so a paint into a scaled context does not redraw the
    // cache in vain.
    if (attached && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f && ensure())
    {
        g.drawImageAt (current->image, 0, 0);
        return true;
    }

    // A root's own drawing fills its area.
    if (component.isOpaque() && ! isRoot)
        paintBeneath (g);
    if (painter)
        painter (g);
    else
        dynamic_cast<Owner*> (&component)->paintLayer (g);
    return false;
}
} // namespace kast
