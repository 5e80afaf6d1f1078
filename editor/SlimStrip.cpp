/*
 * Lays out and draws the strip's tiles and drives their per-tick animation. SlimStrip::update is
 * the entry point for each tick: it lays the tiles out again if the processor's stage order has
 * changed, then passes one meter snapshot to each tile and to the readout. Stage eases its knobs'
 * glows and its ladder towards that snapshot and asks for a repaint only where the picture
 * changes. Presses travel the other way, from a tile through its callbacks to the strip's own
 * onSolo and onOpenStage. Static artwork goes through paintLayer and a layer key, while the ladder
 * is painted live on top.
 */
#include "editor/SlimStrip.h"

#include "editor/SlimColours.h"
#include "engine/ParameterIds.h"
#include "engine/Stages.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ThemeFonts.h"
#include "kit/qev/ComponentProperties.h"
#include "kit/qev/UiFonts.h"
#include "panels/StageGlow.h"

#include <cstring>

namespace Slim
{
namespace
{
// Distance between the left edges of adjacent knobs. A knob is 60 wide, so neighbours overlap by 8
// pixels, which is why RoundSlider has its overlap painting.
constexpr int knobPitch = 52;

float clamp01 (float v) noexcept { return juce::jlimit (0.0f, 1.0f, v); }

// A stage's glow with its gain reduction, as its panel lights it.
std::function<float (const Tessara::MeterReadings&)> stageMeter (k76::StageKey key)
{
    // The stage id is looked up once, when the meter is made, and then indexes the reductions of
    // each snapshot.
    return [key, stageId = k76::stages::stageId (key)] (const Tessara::MeterReadings& r) {
        return k76::glow::ofReduction (key, r.stageReduction[stageId]);
    };
}

float parameterValue (Tessara& processor, const char* id)
{
    // getValue gives the normalised 0 to 1 value, so it is converted to the parameter's own units.
    // An unknown id reads as 0.
    auto* param = processor.getParameterState().getParameter (id);
    return param != nullptr ? param->convertFrom0to1 (param->getValue()) : 0.0f;
}
} // namespace

// In a 60 by 60 slider the radius is 30 - 6 = 24. Centres lie 52 apart and two radii make 48, so
// no point in the overlap of two neighbours answers for both.
bool RoundSlider::hitTest (int x, int y)
{
    const auto dx = (float) (x - getWidth() / 2), dy = (float) (y - getHeight() / 2);
    const auto radius = (float) juce::jmin (getWidth(), getHeight()) * 0.5f - 6.0f;
    return std::sqrt (dx * dx + dy * dy) <= radius;
}

juce::Rectangle<int> RoundSlider::glowRepaintArea()
{
    // Neighbours have different parents, so their bounds are brought into this slider's
    // coordinates before the test.
    const auto area = glowArea();
    for (auto* neighbour : { previous, next })
        if (neighbour != nullptr && area.intersects (getLocalArea (neighbour, neighbour->getLocalBounds())))
            return getLocalBounds();
    return area;
}

void RoundSlider::paint (juce::Graphics& g)
{
    // Where the right neighbour is opaque, it keeps this knob's paint out of
    // the overlap; the glow still takes its extent from the clip this knob
    // would have had without it.
    auto* right = next != nullptr ? next->getParentComponent() : nullptr;
    if (right == nullptr || ! right->isOpaque() || ! next->isVisible())
    {
        kast::RotarySlider::paint (g);
        return;
    }
    // For two 60 wide sliders 52 apart, the overlap covers x 52 to 60 in this slider's
    // coordinates.
    const auto overlap = getLocalBounds().getIntersection (getLocalArea (next, next->getLocalBounds()));
    auto extent = g.getClipBounds();
    // A clip that ends at 52, where the right neighbour begins, still touches the overlap and is
    // widened to 60. The overlap takes the clip's top and bottom, so the extent grows sideways
    // only.
    if (! overlap.isEmpty() && extent.getRight() >= overlap.getX())
        extent = extent.getUnion (overlap.withTop (extent.getY()).withBottom (extent.getBottom()));
    const kast::ShadowCache::ScopedExtent glowExtent (extent);
    kast::RotarySlider::paint (g);
}

void RoundSlider::paintOverLayer (juce::Graphics& g)
{
    // Only while this knob is opaque is the neighbour kept from painting
    // under it.
    auto* knob = getParentComponent();
    if (previous == nullptr || knob == nullptr || ! knob->isOpaque() || ! previous->isVisible())
        return;
    // The neighbour's origin in this slider's coordinates, (-52, 0) at the usual pitch. The
    // overlap is then x 0 to 8 here.
    const auto at = getLocalPoint (previous, juce::Point<int>());
    const auto overlap = getLocalBounds().getIntersection (previous->getLocalBounds() + at);
    if (overlap.isEmpty())
        return;
    // The neighbour's glow takes its extent from the clip it would have
    // been painted through: its own bounds when the whole overlap is drawn.
    const auto clip = g.getClipBounds();
    // Subtracting the origin moves the extent into the neighbour's coordinates, where x 0 to 8
    // becomes 52 to 60. If the clip takes in the overlap's left edge, withLeft keeps the right
    // edge and stretches the extent to 0 to 60.
    auto extent = clip.getIntersection (overlap) - at;
    if (clip.getX() <= overlap.getX())
        extent = extent.withLeft (0);
    // The clip and origin set below apply to the neighbour's drawing alone and are undone on
    // leaving the function. The clip has to be reduced before the origin moves, because the
    // overlap is in this slider's coordinates.
    juce::Graphics::ScopedSaveState saved (g);
    if (g.reduceClipRegion (overlap))
    {
        g.setOrigin (at);
        const kast::ShadowCache::ScopedExtent glowExtent (extent);
        previous->paintLiveTop (g);
    }
}

//==============================================================================
Knob::Knob (Tessara& processor, const KnobSpec& spec, juce::uint32 colour) : label (spec.label)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The angles are in radians, 225 and 495 degrees, which gives a 270 degree sweep. The last
    // argument stops a drag at either end instead of wrapping round.
    slider.setRotaryParameters (3.926991f, 8.63938f, true);
    slider.getProperties().set (qev::props::bipolar, spec.bipolar);
    kast::setArcColour (slider, colour);
    addAndMakeVisible (slider);

    auto& state = processor.getParameterState();
    if (auto* param = state.getParameter (spec.parameterId))
    {
        // The attachment refers to the slider, so it is declared after it in Knob and is destroyed
        // first. Without a matching parameter the knob is still drawn but controls nothing.
        attachment = std::make_unique<juce::SliderParameterAttachment> (*param, slider, state.undoManager);
        slider.setTitle (param->getName (64));
        // The return value is in the parameter's own units, as the attachment gives the slider
        // that range.
        slider.setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()));
    }

    slider.onDragStart = [this] { dragging = true; };
    slider.onDragEnd = [this] { dragging = false; };
    // Set after the attachment has been made, so its first sync of the slider does not flash the
    // knob. Later changes do, whether they come from the mouse or from the parameter. The repaint
    // is for the value text, which the knob draws and not the slider.
    slider.onValueChange = [this] {
        repaint();
        pulse = 1.0f;
    };
    // Presses on the caption and the value text pass through to the tile behind, while the slider
    // still takes its own.
    setInterceptsMouseClicks (false, true);
}

Knob::~Knob() = default;

// SlimStrip::update calls this on each tick, so an unchanged state must not cause a repaint.
void Knob::setActive (bool active)
{
    if (slider.isEnabled() != active)
    {
        slider.setEnabled (active);
        repaint();
    }
}

void Knob::resized() { slider.setBounds (getWidth() / 2 - 30, 5, 60, 60); }

void Knob::paint (juce::Graphics& g) { layer.paint (g); }

// Covers the state that paintLayer draws from: caption, enabled look and value. Anything new that
// paintLayer reads belongs in the key too.
juce::uint64 Knob::getLayerKey()
{
    kast::LayerCache::Key key;
    return key.add (label).add (slider.isEnabled()).add (slider.getValue()).value;
}

void Knob::paintLayer (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const bool enabled = slider.isEnabled();

    // The caption box is as wide as the knob pitch and centred in the 60 wide knob, at x 4 to 56.
    // The next knob's box starts at 52 + 4 = 56, so captions meet without overlapping.
    g.setColour (juce::Colour (enabled ? slim::colours::grey : slim::colours::dim));
    g.setFont (kast::ThemeFonts::condensedFont (9.69f, 1).withExtraKerningFactor (0.1f));
    g.drawText (label, juce::Rectangle<int> ((w - 52) / 2, 0, 52, juce::jmin (h, 12)), juce::Justification::centredTop, false);

    g.setColour (enabled ? juce::Colour (0xdbe8e8ec) : juce::Colour (slim::colours::dim));
    g.setFont (kast::ThemeFonts::condensedFont (11.2f, 1).withExtraKerningFactor (0.02f));
    g.drawText (slider.getTextFromValue (slider.getValue()), juce::Rectangle<int> ((w - 52) / 2 + 1, h - 15, 50, 15),
                juce::Justification::centred, false);
}

//==============================================================================
Stage::Stage (Tessara& p, const char* titleText, juce::uint32 tileColour, const char* switchParameter, int ladderIndex,
              const std::vector<KnobSpec>& specs)
    : processor (p), title (titleText), colour (tileColour), switchId (switchParameter), reductionIndex (ladderIndex)
{
    // Knobs are added from left to right, so each lies above the one before it, as the previous
    // and next links assume. The links are raw pointers into the knobs, which stay valid while the
    // vector grows because it holds unique_ptrs. The meters vector runs parallel to knobs and must
    // keep the same order.
    for (const auto& spec : specs)
    {
        auto knob = std::make_unique<Knob> (processor, spec, colour);
        if (! knobs.empty())
        {
            knob->slider.previous = &knobs.back()->slider;
            knobs.back()->slider.next = &knob->slider;
        }
        addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
        meters.push_back (spec.meter);
    }
}

Stage::~Stage() = default;

void Stage::setHighlighted (bool shouldBeHighlighted)
{
    if (highlighted != shouldBeHighlighted)
    {
        highlighted = shouldBeHighlighted;
        repaint();
    }
}

void Stage::resized()
{
    // The ladder is drawn live above the cached tile (apart from the
    // highlight's outline, which it never reaches).
    layer.setLiveArea (hasLadder() ? juce::Rectangle<int> (getWidth() - 13, 24, 9, juce::jmax (0, getHeight() - 24)) : juce::Rectangle<int>());
    // Centres the 75 high knob row below the 24 pixel header and the knobs in the width left
    // beside the ladder. A two-knob tile with a ladder, 126 wide, has c = 116 and x0 = (116 - 12 -
    // 104) / 2 + 5 = 5. The knobs then start at 1 and 53, and the second ends at 113, just short
    // of the ladder at 114.
    const int n = (int) knobs.size();
    const int y = 24 + (juce::jmax (0, getHeight()) - 24 - 75) / 2;
    const int c = juce::jmax (0, getWidth() - 10);
    const int x0 = (c - (hasLadder() ? juce::jmin (c, 12) : 0) - n * knobPitch) / 2 + 5;
    for (int i = 0; i < n; ++i)
        knobs[(size_t) i]->setBounds (x0 + (knobPitch - 60) / 2 + knobPitch * i, y, 60, 75);
}

void Stage::paint (juce::Graphics& g)
{
    // The highlight's outline and the ladder never meet, so the ladder can
    // be drawn after the outline.
    layer.paint (g);
    paintLadder (g);
}

// Title and colour are const and need no place in the key. The ladder's level is left out on
// purpose: it moves often and is drawn outside the layer.
juce::uint64 Stage::getLayerKey()
{
    kast::LayerCache::Key key;
    return key.add (isOn).add (highlighted).add (hasLadder()).value;
}

void Stage::paintLayer (juce::Graphics& g)
{
    using namespace slim::colours;
    const int w = getWidth(), h = getHeight();
    const float fw = (float) w, fh = (float) h;

    g.setColour (juce::Colour (tileBody));
    g.fillRoundedRectangle (0.0f, 0.0f, fw, fh, 2.4f);
    g.setColour (juce::Colour (tileOutline));
    g.drawRoundedRectangle (0.5f, 0.5f, fw - 1.0f, fh - 1.0f, 2.4f, 1.0f);

    // The halo goes down before the lamp. It is 12 pixels wide and the lamp 8, so 2 pixels of it
    // show on each side.
    if (isOn)
    {
        g.setColour (juce::Colour (colour).withAlpha ((juce::uint8) 0x59));
        g.fillRoundedRectangle (6.0f, 8.0f, 12.0f, 12.0f, 1.6f);
    }
    g.setColour (juce::Colour (isOn ? colour : unlit));
    g.fillRoundedRectangle (8.0f, 10.0f, 8.0f, 8.0f, 1.0f);

    g.setColour (juce::Colour (isOn ? light : grey));
    g.setFont (kast::ThemeFonts::condensedFont (11.2f, 2).withExtraKerningFactor (0.02f));
    g.drawText (title, juce::Rectangle<int> (22, 2, w - 27, 22), juce::Justification::centredLeft, false);

    // Dims the tile's body under the knobs and leaves the header at full strength.
    // paintOverChildren lays a matching veil over the knobs.
    if (! isOn)
    {
        g.setColour (juce::Colour (tileBody).withAlpha ((juce::uint8) 0x73));
        g.fillRoundedRectangle (1.0f, 25.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, juce::jmax (0, h - 24) - 2), 2.4f);
    }

    // Drawn last so that the veil of a switched-off tile does not dull the outline.
    if (highlighted)
    {
        g.setColour (juce::Colour (colour));
        g.drawRoundedRectangle (0.75f, 0.75f, juce::jmax (0.0f, fw - 1.5f), juce::jmax (0.0f, fh - 1.5f), 2.4f, 1.5f);
    }
}

void Stage::paintLadder (juce::Graphics& g)
{
    using namespace slim::colours;
    if (! hasLadder())
        return;

    const int h = getHeight();
    const float fw = (float) getWidth();
    // The pitch of the 12 rungs. A tile 127 high gives (127 - 31) / 12 = 8, so rungs are 6 high
    // with gaps of 2, and the last ends at 25 + 88 + 6 = 119.
    const float p = (float) juce::jmax (0, h - 31) / 12.0f;
    for (int i = 0; i < 12; ++i)
    {
        // Thresholds rise from the top, so the lit part grows downwards. A reduction of 5 dB
        // lights the five rungs from 0.5 to 4 dB.
        g.setColour (juce::Colour (ladderDb >= ladderThresholds[i] ? amber : unlit));
        ladderSegments[i].fill (g, { fw - 12.0f, 25.0f + (float) i * p, 7.0f, juce::jmax (2.0f, p - 2.0f) }, 0.6f);
    }
}

// Runs after the knobs have been painted, which paintLayer cannot do. It changes the look only:
// the knobs of a switched-off stage can still be turned.
void Stage::paintOverChildren (juce::Graphics& g)
{
    if (isOn)
        return;
    g.setColour (juce::Colour (slim::colours::tileBody).withAlpha ((juce::uint8) 0x73));
    g.fillRect (2, 26, juce::jmax (0, getWidth() - 4), juce::jmax (0, getHeight() - 28));
}

void Stage::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // An alt press with no onSolo set falls back to the plain toggle. isOn is not touched here;
    // the next updateLadderAndSwitch reads the new state from the parameter. The return keeps a
    // press on the switch from also opening the panel.
    if (isInSwitch (p))
    {
        if (e.mods.isAltDown() && onSolo)
            onSolo (switchId);
        else
            slim::toggleSwitch (processor, switchId);
        return;
    }

    if (isInHeader (p) && onOpen)
        onOpen (*this);
}

void Stage::updateGlows (const Tessara::MeterReadings& r, float dt)
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& knob = *knobs[i];
        // A pulse of 1 fades out in 0.35 seconds after the last value change.
        knob.pulse = juce::jmax (0.0f, knob.pulse - dt / 0.35f);
        float target = 0.0f;
        if (knob.slider.isEnabled())
        {
            // Metering is held to 0.85 so that a knob being turned still stands out from one that
            // is merely working. A disabled knob keeps a target of 0 and fades out.
            const float metered = meters[i] ? clamp01 (meters[i](r)) : 0.0f;
            target = juce::jmax (0.85f * metered, knob.pulse, knob.dragging ? 1.0f : 0.0f);
        }

        const float old = knob.glow;
        // Rises fast and falls slowly. With a tick of 1/60 second a rising glow covers about 42
        // percent of the remaining distance and a falling one about 6 percent. The cap at 1 stops
        // a long tick from overshooting the target.
        const float rate = target > old ? juce::jmin (1.0f, dt / 0.04f) : juce::jmin (1.0f, dt / 0.3f);
        knob.glow = old + (target - old) * rate;
        // Easing only approaches zero, so a faint rest is cut off here.
        if (knob.glow < 0.005f)
            knob.glow = 0.0f;

        // Steps of 0.004 or less are not handed to the slider. The final drop to zero is let
        // through however small it is, or the last faint glow would stay on screen.
        if (std::abs (knob.glow - old) > 0.004f || (knob.glow == 0.0f && old > 0.0f))
        {
            // Repainted only when the new level draws otherwise than the one drawn.
            const auto drawn = qev::props::getDouble (knob.slider, qev::props::glow);
            // The property holds the level last handed to the slider, so it has to be read before
            // it is overwritten.
            knob.slider.getProperties().set (qev::props::glow, knob.glow);
            const auto before = kast::LookAndFeel::glowLook (knob.slider, drawn);
            const auto after = kast::LookAndFeel::glowLook (knob.slider, knob.glow);
            // Between two glowing looks only the glow's reach changes; a knob
            // that starts or stops glowing is drawn another way as a whole.
            if (after != before)
                knob.slider.repaint ((float) drawn > 0.01f && knob.glow > 0.01f ? knob.slider.glowRepaintArea() : knob.slider.getLocalBounds());
        }
    }
}

void Stage::updateLadderAndSwitch (const Tessara::MeterReadings& r, float dt)
{
    if (hasLadder())
    {
        // Rises at once and falls by 40 dB per second. From 12 dB, with a tick of 0.05 seconds and
        // a reduction of 3 dB, the result is max (12 - 2, 3) = 10. The cap of 24 equals the last
        // threshold, so a full ladder needs at most 0.6 seconds to empty.
        const float v = juce::jmax (0.0f, juce::jmax (ladderDb - 40.0f * dt, juce::jmin (r.stageReduction[reductionIndex], 24.0f)));
        // Repainted when a rung lights or goes out.
        const auto lit = [] (float db) {
            int n = 0;
            for (auto threshold : ladderThresholds)
                n += db >= threshold ? 1 : 0;
            return n;
        };
        // In that example the count goes from nine rungs to eight, so the ladder's strip is
        // repainted. The comparison must come before ladderDb takes the new level.
        if (lit (v) != lit (ladderDb))
            repaint (getWidth() - 14, 22, 11, getHeight() - 27);
        ladderDb = v;
    }

    // Reading the parameter on each tick also catches changes made elsewhere, such as host
    // automation. A missing parameter counts as off.
    auto* param = processor.getParameterState().getParameter (switchId);
    const bool on = param != nullptr && param->getValue() > 0.5f;
    if (on != isOn)
    {
        isOn = on;
        repaint();
    }
}
} // namespace Slim

//==============================================================================
SlimStrip::SlimStrip (Tessara& p) : processor (p), readout (p)
{
    using Slim::KnobSpec;
    namespace ids = k76::ids;

    // The louder input channel, in dB, together with the drive setting in its own units decides
    // the glow.
    auto drive = [this] (const Tessara::MeterReadings& r) {
        const float level = slim::peakToDb (juce::jmax (r.inputStagePeak[0], r.inputStagePeak[1]));
        return k76::glow::drive (level, Slim::parameterValue (processor, ids::inputDrive));
    };
    auto clarify = [] (const Tessara::MeterReadings& r) { return k76::glow::clarify (r.clarifyReduction); };
    using Slim::stageMeter;

    using k76::StageKey;
    // A stage's tile as the table gives the stage; the ladder shows its reduction.
    const auto makeTile = [this] (StageKey key, bool ladder, std::vector<KnobSpec> specs) {
        // A stage id of -1 is what makes hasLadder false. The tile keeps the title and switch id
        // as plain pointers, so the strings in the table must outlive it.
        const auto& s = k76::stages::of (key);
        return std::make_unique<Slim::Stage> (processor, s.title, s.accent, s.switchId, ladder ? s.stageId : -1, specs);
    };

    // Slots are indexed by stage id and not by position in the chain, so reordering the stages
    // never moves a tile within the array.
    const auto movableTile = [this](StageKey key) -> auto& { return stageTiles[(size_t) k76::stages::stageId (key)]; };

    // The order of the knobs matters: update reaches DRIVE as knobs[1] here and LEVEL as knobs[0]
    // of the output tile.
    inputTile = makeTile (StageKey::input, false,
                          { { ids::inputTrim, "TRIM", true, {} },
                            { ids::inputDrive, "DRIVE", false, drive },
                            { ids::inputClarify, "CLARIFY", false, clarify } });
    movableTile (StageKey::deEsser) = makeTile (StageKey::deEsser, true,
                                                { { ids::deEsserFrequency, "FREQ", false, stageMeter (StageKey::deEsser) },
                                                  { ids::deEsserThreshold, "THRESH", false, stageMeter (StageKey::deEsser) } });
    movableTile (StageKey::expander) = makeTile (StageKey::expander, true,
                                                 { { ids::expanderThreshold, "THRESH", false, stageMeter (StageKey::expander) },
                                                   { ids::expanderRatio, "RATIO", false, stageMeter (StageKey::expander) } });
    movableTile (StageKey::compressor) = makeTile (StageKey::compressor, true,
                                                   { { ids::compressorThreshold, "THRESH", false, stageMeter (StageKey::compressor) },
                                                     { ids::compressorRatio, "RATIO", false, stageMeter (StageKey::compressor) },
                                                     { ids::compressorMakeup, "MAKEUP", false, {} } });
    // With no meter, these knobs glow only while they are dragged or just after their value has
    // changed.
    movableTile (StageKey::eq) = makeTile (StageKey::eq, false,
                                           { { ids::eqLowGain, "LOW", true, {} }, { ids::eqMidGain, "MID", true, {} }, { ids::eqHighGain, "HIGH", true, {} } });
    movableTile (StageKey::limiter) = makeTile (StageKey::limiter, true,
                                                { { ids::limiterThreshold, "THRESH", false, stageMeter (StageKey::limiter) },
                                                  { ids::limiterRelease, "RELEASE", false, {} } });
    outputTile = makeTile (StageKey::output, false, { { ids::outputLevel, "LEVEL", true, {} } });

    for (auto* tile : tilesInOrder (processor.decodeStageOrder()))
    {
        addAndMakeVisible (*tile);
        // The strip's own callback is looked up at the time of the press, so the owner may set it
        // after construction.
        tile->onSolo = [this] (const char* id) {
            if (onSolo)
                onSolo (id);
        };
        tile->onOpen = [this] (Slim::Stage& t) {
            if (onOpenStage)
                onOpenStage (t.switchId);
        };
    }

    addAndMakeVisible (readout);
    readout.onSolo = [this] (const char* id) {
        if (onSolo)
            onSolo (id);
    };
    readout.onOpen = [this] {
        if (onOpenStage)
            onOpenStage (k76::ids::loudnessOn);
    };
}

SlimStrip::~SlimStrip() = default;

std::vector<Slim::Stage*> SlimStrip::tilesInOrder (const Tessara::StageOrder& order) const
{
    std::vector<Slim::Stage*> tiles { inputTile.get() };
    // Clamping the id keeps an out-of-range entry from indexing past the array.
    for (int id : order)
        tiles.push_back (stageTiles[(size_t) juce::jlimit (0, k76::stages::numMovable - 1, id)].get());
    tiles.push_back (outputTile.get());
    return tiles;
}

// Mirrors Stage::resized: 10 pixels of margin, 12 for a ladder and 52 for each knob. Two knobs
// with a ladder need 104 + 22 = 126, three without one need 144 + 22 = 166. A single knob without
// a ladder gives 40 + 12 = 52, below 58, and takes the minimum of 68.
int SlimStrip::naturalWidth (const Slim::Stage& tile)
{
    const int m = (int) tile.knobs.size() * Slim::knobPitch - (tile.hasLadder() ? 0 : 12);
    return m + 12 < 58 ? 68 : m + 22;
}

namespace
{
// The width the tiles and the readout share, right of the left column.
int tileAreaWidth (int width) { return juce::jmax (0, juce::jmax (0, width - 268) - 12); }
} // namespace

void SlimStrip::resized()
{
    // Bounds are set directly here, so that the tiles follow a resize without trailing behind it.
    layoutTiles (false);
    const int w0 = tileAreaWidth (getWidth());
    readout.setBounds (266 + w0 - juce::jmin (w0, 150), 14, juce::jmin (w0, 150), juce::jmax (0, getHeight() - 28));
}

void SlimStrip::layoutTiles (bool animate)
{
    // Remembered first, because update compares against it to decide whether a new layout is due.
    laidOutOrder = processor.decodeStageOrder();
    const auto tiles = tilesInOrder (laidOutOrder);
    const int w0 = tileAreaWidth (getWidth());
    // Sets aside the readout's 150 pixels and a gap of 6.
    const int available = w0 - juce::jmin (w0, 156);
    const int count = (int) tiles.size();

    int total = 6 * (count - 1);
    for (auto* tile : tiles)
        total += naturalWidth (*tile);
    const int extra = juce::jmax (0, available - total);

    int x = 266, remaining = available;
    const int height = juce::jmax (0, getHeight() - 28);
    for (int i = 0; i < count; ++i)
    {
        // Spreads the spare pixels by differences of running totals, so the rounding never loses
        // one. With 12 spare over 7 tiles the shares are 1, 2, 2, 1, 2, 2 and 2. When space is
        // short, remaining cuts the last tiles down, to zero if need be.
        const int width = juce::jmin (remaining, naturalWidth (*tiles[(size_t) i]) + (i + 1) * extra / count - i * extra / count);
        const juce::Rectangle<int> bounds (x, 14, width, height);
        if (animate)
            juce::Desktop::getInstance().getAnimator().animateComponent (tiles[(size_t) i], bounds, 1.0f, 140, false, 1.0, 1.0);
        else
            tiles[(size_t) i]->setBounds (bounds);
        remaining -= width;
        x += width;
        const int gap = juce::jmin (remaining, 6);
        remaining -= gap;
        x += gap;
    }
}

void SlimStrip::setHighlight (const char* switchId)
{
    // Ids are compared by content, since equal ids need not share one pointer.
    for (auto* tile : tilesInOrder (laidOutOrder))
        tile->setHighlighted (switchId != nullptr && std::strcmp (tile->switchId, switchId) == 0);
    readout.setHighlighted (switchId != nullptr && std::strcmp (switchId, k76::ids::loudnessOn) == 0);
}

void SlimStrip::update (const Tessara::MeterReadings& r, float dt)
{
    // Must come before the loop below, which walks laidOutOrder.
    if (laidOutOrder != processor.decodeStageOrder())
        layoutTiles (true);

    for (auto* tile : tilesInOrder (laidOutOrder))
    {
        tile->updateGlows (r, dt);
        // DRIVE can be used only while inputColour is on, and LEVEL only while loudness is off.
        // The knob counts are checked before indexing.
        if (tile == inputTile.get() && tile->knobs.size() >= 2)
            tile->knobs[1]->setActive (Slim::parameterValue (processor, k76::ids::inputColour) > 0.5f);
        if (tile == outputTile.get() && ! tile->knobs.empty())
            tile->knobs[0]->setActive (Slim::parameterValue (processor, k76::ids::loudnessOn) < 0.5f);
        tile->updateLadderAndSwitch (r, dt);
    }

    readout.update (r, dt);
}

void SlimStrip::paint (juce::Graphics& g) { layer.paint (g); }

juce::uint64 SlimStrip::getLayerKey()
{
    kast::LayerCache::Key key;
    return key.add (nameBounds).add (readout.getBounds()).value;
}

void SlimStrip::paintLayer (juce::Graphics& g)
{
    using namespace slim::colours;
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (stripBackground));

    const int b = juce::jmin (juce::jmax (0, w - 16), 246);
    const int a = juce::jmax (0, h - 16);
    // With enough room the logo sits at (8, 12). In a narrower strip it moves left by half the
    // missing width, which keeps it centred on the space there is: 90 pixels shift it by 10.
    kast::LogoPainter::draw (g,
                             { 8.0f + (float) (juce::jmin (b, 110) - 110) / 2.0f, 8.0f + (float) (juce::jmin (a, 26) - 18) / 2.0f, 110.0f, 18.0f },
                             juce::Colour (light));

    g.setColour (juce::Colour (light));
    g.setFont (qev::UiFonts::displayFont (17.0f).withExtraKerningFactor (0.14f));
    g.drawText ("K-76", nameBounds, juce::Justification::centredRight, false);

    const juce::Rectangle<float> area (260.0f, 8.0f, (float) juce::jmax (0, w - 268), (float) juce::jmax (0, h - 16));
    g.setColour (juce::Colour (tileArea));
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (juce::Colour (tileAreaOutline));
    g.drawRoundedRectangle ({ area.getX() + 0.5f, area.getY() + 0.5f, area.getWidth() - 1.0f, area.getHeight() - 1.0f }, 4.0f, 1.0f);

    // The strip draws the well behind the readout, so the readout's bounds are part of the layer
    // key.
    const auto well = readout.getBounds().toFloat();
    kast::fillInsetBox (g, well, 2.8f);
    kast::drawInsetRim (g, well, 2.8f);
}
