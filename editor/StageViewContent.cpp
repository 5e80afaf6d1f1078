/*
 * Once per display refresh, a paced frame drains the processor's input and output taps into two
 * analysers, moves the values shown in the graph toward the new readings, and hashes what each
 * part would draw. Parts whose hash differs from the last frame's are repainted, so a still
 * picture costs no painting. Painting puts cached layers down first and draws the moving readings
 * over them. The shown state lives in the graph child, and the signatures, the mouse handlers and
 * the painting here all read it there. A value that is drawn but missing from its signature or
 * from the static key would leave a stale picture.
 */
#include "editor/StageViewContent.h"
#include "editor/StageViewDrawing.h"

#include "engine/AudioTapFifo.h"
#include "engine/ParameterIds.h"
#include "engine/Tessara.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/Scales.h"
#include "kit/kast/ThemeFonts.h"

#include <cmath>
#include <limits>

namespace ids = k76::ids;

namespace
{
// FNV-1a over the bytes of what a part's painting reads.
struct Hash
{
    juce::uint64 value = 14695981039346656037ull;

    // Returns itself so that calls chain. The order of the calls is part of the result: adding a
    // then b differs from b then a.
    Hash& bytes (const void* data, size_t size) noexcept
    {
        const auto* b = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            value = (value ^ b[i]) * 1099511628211ull;
        return *this;
    }
    // Hashes the value's own bytes, so 0.0f and -0.0f count as different, and a string object or a
    // char pointer would give its address, not its text. Texts are therefore added through their
    // hashCode64.
    template <typename T>
    Hash& add (const T& v) noexcept
    {
        return bytes (&v, sizeof (v));
    }
};
} // namespace

//==============================================================================
bool StageFramePacer::isDue (double nowMs) const noexcept
{
    // While a requested paint is still outstanding no new frame starts, since its cost is not yet
    // in dueMs. The wait ends after paintWaitMs, so a paint that never comes, as for a hidden
    // window, cannot stop the frames for good.
    if (paintPending && nowMs - frameEndMs < paintWaitMs)
        return false;
    return nowMs >= dueMs;
}

// If intervalMs were 16 and earlyMs 2, a frame due at 100 and started at 101 makes the next due at
// max (116, 115) = 116. Started at 130, it gives max (116, 144) = 144, so missed frames are
// dropped and not caught up in a burst.
void StageFramePacer::ran (double startMs, double endMs, bool paintAsked) noexcept
{
    // The next frame one interval on, counted from when this one was due so that
    // the rate holds on average, or from its start when it came late.
    dueMs = std::max (dueMs + intervalMs, startMs + intervalMs - earlyMs);
    // Leaves a pause at least as long as the work took, up to longestGapMs: 5 ms of work ending at
    // 106 puts the next frame at 111 or later, if the cap allows 5. This leaves the message thread
    // time for other work.
    dueMs = std::max (dueMs, endMs + juce::jlimit (0.0, longestGapMs, endMs - startMs));
    frameStartMs = startMs;
    frameEndMs = endMs;
    paintPending = paintAsked;
}

// Applies the same pause to the frame's work and its painting together, measured from
// frameStartMs. A paint that no frame asked for, such as one after a mouse move, leaves the
// schedule alone.
void StageFramePacer::painted (double nowMs) noexcept
{
    if (! paintPending)
        return;
    paintPending = false;
    dueMs = std::max (dueMs, nowMs + juce::jlimit (0.0, longestGapMs, nowMs - frameStartMs));
}

// Accepts any int: those below zero give INPUT and those from numMovable up give OUTPUT, so
// movable() is called with a valid id. A negative curveStage in the result means that the box has
// no curve to hover or solo.
StageViewContent::ChainEntry StageViewContent::chainEntry (int code) noexcept
{
    // A code names INPUT, a movable stage by its id, or OUTPUT.
    const auto& stage = code < 0 ? k76::stages::of (k76::StageKey::input)
                                 : (code < k76::stages::numMovable ? k76::stages::movable (code)
                                                                   : k76::stages::of (k76::StageKey::output));
    return { stage.title, stage.accent, StageGraph::curveIndexOf (stage.key), stage.key };
}

// The chain codes are read from the argument p through a static function, so they do not depend on
// the processor member being initialised before them.
StageViewContent::StageViewContent (Tessara& p) : chainCodes (readChainCodesOf (p)), processor (p), graph (p)
{
    // An opaque component promises to cover all its pixels. The window colour that paintStatic
    // fills the layer with keeps that promise.
    setOpaque (true);
    addAndMakeVisible (graph);
    // Attached last, so that the callback finds the graph and the chain codes already built.
    frameTick = juce::VBlankAttachment (this, [this] { displayFrame(); });
}

StageViewContent::~StageViewContent()
{
    // Detached before any member is destroyed, so that no display callback can reach a
    // half-destroyed object.
    frameTick = juce::VBlankAttachment();
}

// The array needs two places more than the order has stages: a six-stage order fills places 1 to
// 6, with INPUT at 0 and OUTPUT at 7. The result holds codes as chainEntry takes them.
std::array<int, StageViewContent::numBoxes> StageViewContent::readChainCodesOf (const Tessara& p)
{
    const auto order = p.decodeStageOrder();
    std::array<int, numBoxes> codes {};
    codes[0] = -1; // INPUT
    for (size_t k = 0; k < order.size(); ++k)
        codes[k + 1] = order[k];
    codes.back() = k76::stages::numMovable; // OUTPUT
    return codes;
}

std::array<int, StageViewContent::numBoxes> StageViewContent::readChainCodes() const { return readChainCodesOf (processor); }

//==============================================================================
void StageViewContent::resized()
{
    // Every height is cut to what is still left, so a tiny window gives empty rectangles and not
    // negative ones. At 1024 by 400, W is 1000 and H 376, the title takes 22 and its gap 8, and
    // the rest is 346 from y = 42. The row then lies at y = 264 with height 124, and the graph and
    // the LEVEL block are 214 high, 880 and 112 wide.
    const int W = std::max (getWidth() - 24, 0), H = std::max (getHeight() - 24, 0);
    const int th = std::min (H, 22);
    titleBounds = { 12, 12, W, th };
    pillBounds = { 12 + W - 130, 12, 130, th };

    const int gap1 = std::min (H - th, 8);
    const int y0 = 12 + th + gap1;
    const int rest = H - th - gap1;

    const int rh = std::min (rest, 124);
    rowBounds = { 12, y0 + rest - rh, W, rh };

    const int upper = (rest - rh) - std::min (rest - rh, 8);
    const int levelWidth = std::min (W, 112);
    levelBounds = { 12 + W - levelWidth, y0, levelWidth, upper };
    graphBounds = { 12, y0, (W - levelWidth) - std::min (W - levelWidth, 8), upper };
    graph.setBounds (graphBounds);

    const int bw = W / numBoxes;
    for (int i = 0; i < numBoxes - 1; ++i)
        boxBounds[(size_t) i] = { 12 + i * bw, rowBounds.getY(), bw, rh };
    // The last box takes the remainder of the division, so the boxes end flush with the row. Were
    // there nine boxes in a width of 1000, eight would be 111 wide and the last 112.
    boxBounds[numBoxes - 1] = { 12 + (numBoxes - 1) * bw, rowBounds.getY(), W - (numBoxes - 1) * bw, rh };
    // An invalid static layer makes the next paint rebuild both layers, since one test decides for
    // the two.
    staticLayer = {};
}

// Holds the changeable state that paintStatic draws from. Whatever paintStatic is made to read in
// addition must be added here too, or the cached layers keep the old look. The pixel scale is
// compared apart from the key, in paint.
juce::uint64 StageViewContent::staticKey() const
{
    Hash h;
    h.add (getWidth()).add (getHeight()).add (graph.soloStage).add (graph.hoverStage).add (chainCodes);
    for (const int code : chainCodes)
        h.add (boxIsOn (code));
    return h.value;
}

void StageViewContent::paint (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (const auto key = staticKey();
        ! staticLayer.isValid() || ! stageview::sameScale (scale, staticLayerScale) || key != staticLayerKey)
    {
        // Kept to at least one pixel each way, because an image cannot be made with an empty side.
        const int w = std::max (1, stageview::nearest ((float) getWidth() * scale));
        const int h = std::max (1, stageview::nearest ((float) getHeight() * scale));
        staticLayer = juce::Image (juce::Image::RGB, w, h, true);
        staticLayerScale = scale;
        staticLayerKey = key;
        {
            juce::Graphics layer (staticLayer);
            // With this transform paintStatic works in the component's own coordinates at any
            // pixel scale.
            layer.addTransform (juce::AffineTransform::scale (scale));
            paintStatic (layer);
        }
        // The renderer's anti-aliasing at the edge of a clip differs by a level from a whole paint: the
        // LEVEL block and the row drawn within their own bounds, for the frames that repaint only them.
        readingsLayer = juce::Image (juce::Image::RGB, w, h, true);
        juce::Graphics layer (readingsLayer);
        layer.addTransform (juce::AffineTransform::scale (scale));
        layer.reduceClipRegion (readingsRegion());
        paintStatic (layer);
    }
    // A frame that repaints only readings covers them whole with the readings layer; at a whole
    // pixel scale that layer lands on whole pixels, so nothing of the static one would show.
    const auto clip = g.getClipBounds();
    bool readingsCoverClip = clip.getRight() <= rowBounds.getRight() && std::abs (scale - std::round (scale)) < 1.0e-4f;
    if (readingsCoverClip)
    {
        // The clip may touch nothing outside the readings if the static layer is to be skipped.
        // One intersecting rectangle, a strip of the margin for instance, is enough to have it
        // drawn.
        juce::RectangleList<int> rest (getLocalBounds());
        rest.subtract (readingsRegion());
        for (const auto& r : rest)
            readingsCoverClip = readingsCoverClip && ! g.clipRegionIntersects (r);
    }
    if (! readingsCoverClip)
        g.drawImageTransformed (staticLayer, juce::AffineTransform::scale (1.0f / staticLayerScale));
    // A clip reaching into the right margin comes from more than a readings repaint. The static
    // layer drawn above then serves for this paint, and the flag has the next frame redraw the
    // right edges from the readings layer.
    if (clip.getRight() > rowBounds.getRight())
        rightEdgesToSettle = true;
    else if (std::abs (scale - std::round (scale)) < 1.0e-4f)
    {
        // At a whole pixel scale each part of the readings layer is drawn on its own, so that
        // the renderer works the clip out over that part only, not over the whole content.
        for (const auto& part : { levelBounds, rowBounds })
        {
            if (! g.clipRegionIntersects (part))
                continue;
            // The part in physical pixels, rounded outward and cut to the image. At scale 2 a row
            // at (12, 264) of 1000 by 124 becomes (24, 528) of 2000 by 248.
            const auto pixels =
                (part.toFloat() * staticLayerScale).getSmallestIntegerContainer().getIntersection (readingsLayer.getBounds());
            juce::Graphics::ScopedSaveState saved (g);
            // The cut-out has its own origin at 0, 0, so it is first moved to its pixel position
            // and then scaled down: (24, 528) at scale 2 lands on (12, 264) again.
            if (! pixels.isEmpty() && g.reduceClipRegion (part))
                g.drawImageTransformed (readingsLayer.getClippedImage (pixels),
                                        juce::AffineTransform::translation ((float) pixels.getX(), (float) pixels.getY())
                                            .scaled (1.0f / staticLayerScale));
        }
    }
    else
    {
        // At a fractional scale the parts' edges can fall inside a pixel, so the layer is placed
        // whole with the same transform as the static one and the clip alone selects the parts.
        juce::Graphics::ScopedSaveState saved (g);
        if (g.reduceClipRegion (readingsRegion()))
            g.drawImageTransformed (readingsLayer, juce::AffineTransform::scale (1.0f / staticLayerScale));
    }

    // Each part is drawn clipped to its own bounds, which it stays within: a path is then
    // clipped by one rectangle rather than by every part the frame repaints.
    if (g.clipRegionIntersects (levelBounds))
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (levelBounds);
        paintLevelReadings (g, levelBounds);
    }
    for (int i = 0; i < numBoxes; ++i)
        if (g.clipRegionIntersects (boxBounds[(size_t) i]))
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (boxBounds[(size_t) i]);
            paintStageBoxReadings (g, boxBounds[(size_t) i], chainCodes[(size_t) i]);
        }
}

// Building the readings layer, testing the clip and drawing at fractional scales all use this one
// region. They have to agree, since the readings layer stays black outside it.
juce::RectangleList<int> StageViewContent::readingsRegion() const
{
    juce::RectangleList<int> region (levelBounds);
    region.add (rowBounds);
    return region;
}

// Runs after the graph child has painted, so the pacer's measured time takes in the graph's
// drawing as well.
void StageViewContent::paintOverChildren (juce::Graphics&) { pacer.painted (juce::Time::getMillisecondCounterHiRes()); }

// Called twice per rebuild, the second time clipped to the readings region, so it must draw the
// same thing both times and change no state.
void StageViewContent::paintStatic (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kast::colours::window));

    g.setColour (juce::Colour (kast::colours::lightText));
    g.setFont (kast::ThemeFonts::captionFont (12.0f).boldened());
    g.drawText ("STAGE VIEW", titleBounds, juce::Justification::centredLeft, false);

    // The focus pill.
    const char* name = "ALL";
    juce::Colour entryColour;
    const bool solo = graph.soloStage >= 0;
    // The codes run from INPUT at -1 to OUTPUT at numMovable, so the soloed stage is found
    // whatever the present order of the chain is.
    if (solo)
        for (int code = -1; code <= k76::stages::numMovable; ++code)
            if (const auto entry = chainEntry (code); entry.curveStage == graph.soloStage)
            {
                name = entry.name;
                entryColour = juce::Colour (entry.colour);
                break;
            }
    const auto pill = pillBounds.toFloat().withSizeKeepingCentre ((float) pillBounds.getWidth(), 20.0f);
    g.setColour (juce::Colour (kast::colours::menuBackground));
    g.fillRoundedRectangle (pill, 2.0f);
    g.setColour (solo ? entryColour.withAlpha (0.8f) : juce::Colour (kast::colours::boxOutline));
    // Inset by half a unit, so that the one-unit line lies wholly inside the pill: its height of
    // 20 leaves 19 between the line's centres.
    g.drawRoundedRectangle ({ pill.getX() + 0.5f, pill.getY() + 0.5f, pill.getWidth() - 1.0f, 19.0f }, 2.0f, 1.0f);
    g.setColour (solo ? entryColour : juce::Colour (kast::colours::greyText));
    g.setFont (kast::ThemeFonts::labelFont (10.5f));
    g.drawText (juce::String ("SOLO: ") + name, pill, juce::Justification::centred, false);

    paintLevelScale (g, levelBounds);

    g.setColour (juce::Colour (kast::colours::menuBackground));
    g.fillRoundedRectangle (rowBounds.toFloat(), 2.8f);
    g.setColour (juce::Colour (kast::colours::boxOutline));
    g.drawRoundedRectangle (rowBounds.toFloat().reduced (0.5f), 2.8f, 1.0f);

    for (int i = 0; i < numBoxes; ++i)
        paintStageBoxFrame (g, boxBounds[(size_t) i], chainCodes[(size_t) i], i == 0);
}

//==============================================================================
void StageViewContent::setHoverStage (int curveStage)
{
    // Mouse moves arrive in quick succession. Without this test each of them would repaint the
    // whole view, even inside one box.
    if (graph.hoverStage == curveStage)
        return;
    graph.hoverStage = curveStage;
    graph.repaint();
    // The hover is part of the static key, so this paint also rebuilds the layers with the box
    // frames.
    repaint();
}

void StageViewContent::setSoloStage (int curveStage)
{
    graph.soloStage = curveStage;
    graph.repaint();
    repaint();
}

// Gives a curve stage, not a box index. Positions outside the row give -1, and callers treat any
// negative value as nothing to select.
int StageViewContent::boxAt (juce::Point<int> position) const
{
    for (int i = 0; i < numBoxes; ++i)
        if (boxBounds[(size_t) i].contains (position))
            return chainEntry (chainCodes[(size_t) i]).curveStage;
    return -1;
}

void StageViewContent::mouseMove (const juce::MouseEvent& e)
{
    const int c = boxAt (e.getPosition());
    setMouseCursor ((pillBounds.contains (e.getPosition()) || c >= 0) ? juce::MouseCursor::PointingHandCursor
                                                                      : juce::MouseCursor::NormalCursor);
    setHoverStage (c);
}

void StageViewContent::mouseExit (const juce::MouseEvent&) { setHoverStage (-1); }

void StageViewContent::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag is not a click, even if it ends over a box.
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    if (pillBounds.contains (e.getPosition()))
    {
        setSoloStage (-1);
        return;
    }
    // A click on the box already soloed clears the solo, as a click on the pill does.
    if (const int c = boxAt (e.getPosition()); c >= 0)
        setSoloStage (c == graph.soloStage ? -1 : c);
}

//==============================================================================
bool StageViewContent::drainTap (k76::AudioTapFifo& tap, VoiceAnalyser& analyser)
{
    // Reads until the tap is empty: with a scratch buffer of 512 and 1200 samples waiting, the
    // reads give 512, 512, 176 and then 0. Both taps go through the same scratch buffer, so they
    // have to be drained one after the other.
    bool any = false;
    for (;;)
    {
        const int n = tap.read (graph.tapScratch.data(), (int) graph.tapScratch.size());
        if (n <= 0)
            return any;
        analyser.push (graph.tapScratch.data(), n);
        any = true;
    }
}

void StageViewContent::displayFrame()
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    if (! pacer.isDue (start))
        return;
    // Cleared before the work, because repaintChanges sets it for this frame and the pacer then
    // waits for a paint only if one was asked for.
    repaintAsked = false;
    advanceFrame();
    pacer.ran (start, juce::Time::getMillisecondCounterHiRes(), repaintAsked);
}

void StageViewContent::advanceFrame()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // The first frame has no predecessor and counts as a sixtieth of a second. A step is at most
    // 0.1 s, so after a pause of two seconds the meters move on by 0.1 s and do not jump.
    const double dt = lastFrameMs <= 0.0 ? 1.0 / 60.0 : juce::jlimit (0.0, 0.1, (now - lastFrameMs) * 0.001);
    lastFrameMs = now;
    advanceFrameBy (dt);
}

namespace
{
// Moves a shown value toward its target: by rise when the target is above, else by fall. Once it is
// within `rest` of the target, or a step can no longer move it, it is the target: a decay ends.
void follow (float& shown, float target, float rise, float fall, float rest)
{
    const float next = shown + (target - shown) * (target > shown ? rise : fall);
    // Without this end the value would creep on in ever smaller steps, and the signatures could
    // keep asking for repaints long after the sound has stopped.
    shown = (std::abs (target - next) < rest || next == shown) ? target : next;
}

// The level rises at once and falls by at most 24 dB a second, 0.4 dB in a frame of 1/60 s. The
// hold never lies below the level: it stands for 1.5 s after its last rise and then sinks at 20 dB
// a second until the level meets it.
void advanceLevel (float& level, float& hold, float& holdSeconds, float peak, float dt)
{
    const float l = kast::peakToDb (peak);
    level = l > level ? l : std::max (level - 24.0f * dt, l);
    if (level >= hold)
    {
        hold = level;
        holdSeconds = 0.0f;
    }
    else
    {
        holdSeconds += dt;
        if (holdSeconds > 1.5f)
            hold = std::max (hold - 20.0f * dt, level);
    }
}
} // namespace

void StageViewContent::advanceFrameBy (double seconds)
{
    // The tail of a voice in the taps may hold denormal samples: the analysis takes them as the zeros they draw as.
    const juce::ScopedNoDenormals noDenormals;
    const auto dt = (float) seconds;
    const double rate = processor.getSampleRate();
    // The steps inside depend on their order: the taps are drained before the analysis, the output
    // spectrum is smoothed before its peaks are taken, and the on amounts move before the
    // reductions that are scaled by them.
    if (rate > 0.0)
    {
        auto& gr = graph;

        const bool inputArrived = drainTap (processor.getGraphInputTap(), gr.inputAnalyser);
        const bool outputArrived = drainTap (processor.getGraphOutputTap(), gr.outputAnalyser);
        gr.silenceSeconds = (inputArrived || outputArrived) ? 0.0f : gr.silenceSeconds + dt;
        if (inputArrived || outputArrived)
            gr.silentSamples = 0;
        // A gap shorter than this may just be the time between two audio blocks, so it is not
        // taken for silence. After it, zeros are pushed at about the rate of real time, which lets
        // the spectra decay when no more samples arrive.
        if (gr.silenceSeconds > 0.1f)
        {
            // The added sample keeps n above zero even when dt is 0. At 48000 Hz and a sixtieth of
            // a second n is 801, unless the buffer of zeros is shorter.
            const int n = std::min ((int) (dt * rate) + 1, (int) gr.silence.size());
            gr.inputAnalyser.push (gr.silence.data(), n);
            gr.outputAnalyser.push (gr.silence.data(), n);
            // Stops counting at the ring's size, which is all the test below needs, so a long
            // silence cannot overflow the counter.
            gr.silentSamples = std::min (gr.silentSamples + n, VoiceAnalyser::ringSize);
        }

        // Histories of nothing but zeros, already analysed at this rate, give the same bands again.
        const bool historiesSilent = gr.silentSamples >= VoiceAnalyser::ringSize;
        if (! historiesSilent || ! (gr.silenceAnalysedRate == rate))
        {
            gr.inputAnalyser.analyse (rate);
            gr.outputAnalyser.analyse (rate);
            // Remembers the rate only when the histories were all zeros. Any sound resets it to 0,
            // so the next full silence is analysed once, and a changed sample rate is analysed
            // again.
            gr.silenceAnalysedRate = historiesSilent ? rate : 0.0;
        }

        // Turns time constants of 40 ms and 300 ms into the share of the distance covered in dt,
        // so the speed hardly depends on the frame rate. At a sixtieth of a second these are about
        // 0.34 and 0.054: from -90 toward -10 dB a band rises some 27 dB in one frame, but over
        // the same distance falls only 4.
        const float rise = 1.0f - std::exp (-dt / 0.04f), fall = 1.0f - std::exp (-dt / 0.3f);
        const auto smooth = [&] (const VoiceAnalyser& analyser, std::array<float, StageGraph::numBands>& shown) {
            for (int i = 0; i < StageGraph::numBands; ++i)
            {
                // Unless fine is set, a band shows the mean power of five neighbours. A lone band
                // of power 1 gives 0.2 in each of five, about -7 dB. At the ends the outermost
                // band is repeated, so band 0 counts itself three times.
                float power = 0.0f;
                if (gr.fine)
                    power = analyser.bands[(size_t) i];
                else
                    for (int k = i - 2; k <= i + 2; ++k)
                        power += 0.2f * analyser.bands[(size_t) juce::jlimit (0, StageGraph::numBands - 1, k)];
                // The floor of 1.0e-10 keeps the logarithm finite for a power of zero: it gives
                // -100 dB, which is then limited to -90.
                const float target = juce::jlimit (-90.0f, 2.0f, 10.0f * std::log10 (std::max (power, 1.0e-10f)));
                follow (shown[(size_t) i], target, rise, fall, StageViewContent::restDb);
            }
        };
        smooth (gr.inputAnalyser, gr.inputSpectrum);
        smooth (gr.outputAnalyser, gr.outputSpectrum);

        for (int i = 0; i < StageGraph::numBands; ++i)
        {
            auto& peak = gr.peakSpectrum[(size_t) i];
            const float out = gr.outputSpectrum[(size_t) i];
            if (out >= peak)
            {
                peak = out;
                gr.peakHoldSeconds[(size_t) i] = 0.0f;
            }
            else
            {
                gr.peakHoldSeconds[(size_t) i] += dt;
                // The peak falls by 0.2 dB in a frame of 1/60 s, and stops at the output curve, so
                // it never lies below it.
                if (gr.peakHoldSeconds[(size_t) i] > 1.5f)
                    peak = std::max (peak - 12.0f * dt, out);
            }
        }

        // Taken once, so that the reductions and level peaks of a frame come from the same
        // snapshot.
        const auto readings = processor.readCaptureSnapshot();

        gr.readParameters();

        const bool bypassed = processor.getRawValue (ids::bypass) > 0.5f;
        const float onStep = 1.0f - std::exp (-dt / 0.08f);
        for (int i = 0; i < StageGraph::numCurveStages; ++i)
        {
            const char* switchId = k76::stages::of (StageGraph::curveStages[(size_t) i].stage).switchId;
            // Bypass sends all stages toward off whatever their switches say. They fade over some
            // frames and do not vanish at once.
            const float target = bypassed ? 0.0f : (processor.getRawValue (switchId) > 0.5f ? 1.0f : 0.0f);
            follow (gr.onAmount[(size_t) i], target, onStep, onStep, restAmount);
        }

        // A curve stage's reading: its stage's reduction, as far as the stage is on.
        const auto reading = [&] (int curve) {
            const int stageId = k76::stages::stageId (StageGraph::curveStages[(size_t) curve].stage);
            // A reduction of 6 dB on a stage faded half out reads as 3, so its curve shrinks
            // together with the fade.
            return readings.stageReduction[stageId] * gr.onAmount[(size_t) curve];
        };
        const float gainRise = 1.0f - std::exp (-dt / 0.03f), gainFall = 1.0f - std::exp (-4.0f * dt);
        for (const int curve : { StageGraph::expStage, StageGraph::compStage, StageGraph::deEssStage })
            follow (gr.reduction[(size_t) curve], reading (curve), gainRise, gainFall, restDb);
        for (int b = 0; b < 4; ++b)
            follow (gr.clarifyBands[(size_t) b], readings.clarifyBands[b] * gr.onAmount[StageGraph::clarifyStage], gainRise,
                    gainFall, restDb);

        advanceLevel (gr.inputLevel, gr.inputHold, gr.inputHoldSeconds, readings.inputPeak, dt);
        advanceLevel (gr.outputLevel, gr.outputHold, gr.outputHoldSeconds, readings.outputPeak, dt);

        auto& limiter = gr.reduction[StageGraph::limStage];
        const float s = reading (StageGraph::limStage);
        // The limiter jumps up at once and stands while the reading stays within 80 percent of it.
        // Shown at 5 dB, a reading of 4.5 renews the hold and leaves the 5. A steady 3 lets it
        // stand for 0.15 s and then fall at 20 dB a second, until about 3.75, where 3 is again 80
        // percent and holds it.
        if (s > 0.1f && s >= 0.8f * limiter)
        {
            limiter = std::max (s, limiter);
            gr.limiterHoldSeconds = 0.0f;
        }
        else
        {
            gr.limiterHoldSeconds += dt;
            if (gr.limiterHoldSeconds > 0.15f)
                limiter = std::max (limiter - 20.0f * dt, 0.0f);
        }
    }
    repaintChanges();
}

//==============================================================================
namespace
{
// Where a value lands on the screen, in 512ths of a physical pixel, twice as fine as the renderer
// places an edge: values within one step draw alike, but for a level of anti-aliasing on a curve.
struct Drawn
{
    float perPixel;

    juce::int64 at (float px) const noexcept
    {
        // Infinite and NaN values have no defined conversion to an integer, so they share one
        // fixed result. At 512 steps a pixel, 10.3 and 10.3005 both give 5273 and count as
        // unchanged, while 10.301 gives 5274.
        return std::isfinite (px) ? (juce::int64) std::floor ((double) px * perPixel) : std::numeric_limits<juce::int64>::min();
    }
};
} // namespace

float StageViewContent::drawnScale() const noexcept
{
    // Finer than the screen's pixels whenever the scale is not yet known or is below 1.
    return 512.0f * std::max ({ 1.0f, staticLayer.isValid() ? staticLayerScale : 0.0f, graph.getBackgroundScale() });
}

float StageViewContent::eqReach() const noexcept
{
    // The bells add at most their gains; the high-pass falls far below the plots within the audible range.
    if (graph.highPassOn)
        return 100.0f;
    float reach = 0.0f;
    for (const auto& band : graph.bandSettings)
        reach += std::abs (band.gain);
    // A bound on the curve's height, not the height itself: gains of +3 and -6 dB give 9.
    // Multiplied by the on amount, it tells how far a fade can move the curve, with no need to
    // work the response out.
    return std::min (reach, 100.0f);
}

juce::uint64 StageViewContent::graphSignature() const
{
    const Drawn d { drawnScale() };
    // The plot's height stands for 42 dB, so a plot 420 high has 10 pixels a dB, and a change of
    // 0.1 dB moves a line by one pixel.
    const float pxPerDb = graph.plotHeight() / 42.0f;
    Hash h;
    for (const auto* spectrum : { &graph.inputSpectrum, &graph.outputSpectrum, &graph.peakSpectrum })
        for (const float v : *spectrum)
            h.add (d.at (graph.spectrumY (v)));
    h.add (graph.bandSettings).add (graph.highPassOn).add (graph.highPassFrequency).add (graph.deEsserFrequency);
    h.add (graph.clarifyAmount);
    for (int i = 0; i < StageGraph::numCurveStages; ++i)
    {
        const float r = graph.reduction[(size_t) i];
        h.add (graph.onAmount[(size_t) i] > 0.5f);
        // A dynamics stage draws its gain line from 0.05 dB, a tone stage its curve; both with a label of one decimal.
        h.add (d.at (r * pxPerDb)).add (r >= 0.05f).add (StageGraph::gainText (-r).hashCode64());
    }
    // The EQ's curve is its response scaled by how far the stage is on.
    h.add (d.at (graph.onAmount[StageGraph::eqStage] * eqReach() * pxPerDb));
    for (const float b : graph.clarifyBands)
        h.add (d.at (b * pxPerDb)).add (b >= 0.05f);
    h.add (graph.fine).add (graph.soloStage).add (graph.hoverStage).add (graph.hoverFrequency);
    return h.value;
}

juce::uint64 StageViewContent::levelSignature() const
{
    const Drawn d { drawnScale() };
    // The meters span 80 dB within the block's height.
    const float pxPerDb = (float) levelBounds.getHeight() / 80.0f;
    // Values beyond the meter's ends draw alike, so -95 and -80 dB give the same step and a level
    // sinking below the scale asks for no more repaints.
    const auto y = [&] (float v) { return d.at (juce::jlimit (-80.0f, 0.0f, v) * pxPerDb); };
    Hash h;
    h.add (y (graph.inputLevel)).add (y (graph.outputLevel)).add (y (graph.inputHold)).add (y (graph.outputHold));
    h.add (graph.inputHold > -80.0f).add (graph.outputHold > -80.0f);
    // The readout needs its own entries, since its text can change while the bar is held at an end
    // of the scale.
    h.add (graph.outputHold <= -99.0f).add (valueText (graph.outputHold).hashCode64());
    for (const char* id : { ids::limiterThreshold, ids::compressorThreshold, ids::expanderThreshold })
        h.add (processor.getRawValue (id));
    for (int i = 0; i < StageGraph::numCurveStages; ++i)
        h.add (graph.onAmount[(size_t) i] > 0.5f).add (graph.reduction[(size_t) i] > 0.3f);
    h.add (graph.focusStage());
    return h.value;
}

juce::uint64 StageViewContent::boxSignature (int code) const
{
    const Drawn d { drawnScale() };
    // A box's drawing is at most as high as the row, its curves span 9 dB or more, its meters 80.
    const float rowHeight = (float) rowBounds.getHeight(), boxWidth = (float) rowBounds.getWidth() / (float) numBoxes;
    // Uses the smallest span, 9 dB, for all curves. That gives the most pixels a dB, so the step
    // is never coarser than what a box with a wider span can show.
    const auto curve = [&] (float db) { return d.at (db * rowHeight / 9.0f); };
    const auto meter = [&] (float db, float extent) { return d.at (juce::jlimit (-80.0f, 0.0f, db) * extent / 80.0f); };
    Hash h;
    h.add (code).add (boxIsOn (code)).add (graph.focusStage()).add (graph.soloStage).add (graph.hoverStage);
    h.add (boxValue (code).hashCode64());
    const auto entry = chainEntry (code);
    // Covers the operating point: across the box by its input level and up the row by the output
    // level the curve gives there. The parameters that shape the curve are added by the cases
    // below.
    const auto transfer = [&] (float r) {
        const auto c = transferCurve (code, r);
        h.add (c.operating > -79.0f).add (meter (c.operating, boxWidth)).add (meter (c.out (c.operating), rowHeight));
    };
    // The values above are common to all boxes. The cases add what a single stage's drawing
    // depends on, so a moving compressor does not repaint the limiter's box through its reduction.
    switch (entry.stage)
    {
        case k76::StageKey::input:
            for (const float b : graph.clarifyBands)
                h.add (curve (b));
            break;
        case k76::StageKey::deEsser:
            h.add (graph.deEsserFrequency).add (curve (graph.reduction[StageGraph::deEssStage]));
            break;
        case k76::StageKey::expander:
            for (const char* id : { ids::expanderThreshold, ids::expanderRatio, ids::expanderRange })
                h.add (processor.getRawValue (id));
            transfer (graph.reduction[StageGraph::expStage]);
            break;
        case k76::StageKey::compressor:
            for (const char* id : { ids::compressorThreshold, ids::compressorRatio })
                h.add (processor.getRawValue (id));
            transfer (graph.reduction[StageGraph::compStage]);
            break;
        case k76::StageKey::limiter:
            for (const char* id : { ids::limiterThreshold, ids::limiterRatio })
                h.add (processor.getRawValue (id));
            transfer (graph.reduction[StageGraph::limStage]);
            break;
        case k76::StageKey::eq:
            h.add (graph.bandSettings).add (graph.highPassOn).add (graph.highPassFrequency);
            // Drawn over 24 dB.
            h.add (d.at (graph.onAmount[StageGraph::eqStage] * eqReach() * rowHeight / 24.0f));
            break;
        case k76::StageKey::output:
        case k76::StageKey::loudness:
            h.add (meter (graph.inputLevel, rowHeight)).add (meter (graph.outputLevel, rowHeight));
            break;
    }
    return h.value;
}

void StageViewContent::repaintChanges()
{
    // With no sample rate the graph's state does not move: only the LEVEL block and the row are looked at.
    const bool prepared = processor.getSampleRate() > 0.0;
    Shown now;
    // Without a sample rate the old signature is carried over, so that storing it below does not
    // lose what the graph last showed.
    now.graph = prepared ? graphSignature() : shownParts.graph;
    now.level = levelSignature();
    for (int i = 0; i < numBoxes; ++i)
        now.boxes[(size_t) i] = boxSignature (chainCodes[(size_t) i]);
    now.valid = true;

    lastChanges = {};
    lastChanges.graph = prepared && (! shownParts.valid || now.graph != shownParts.graph);
    lastChanges.level = ! shownParts.valid || now.level != shownParts.level;
    for (int i = 0; i < numBoxes; ++i)
        lastChanges.boxes[(size_t) i] = ! shownParts.valid || now.boxes[(size_t) i] != shownParts.boxes[(size_t) i];
    // Stored before the paints take place, since repaint() only marks an area and the painting
    // comes later. The next frame compares with what has been asked for.
    shownParts = now;

    // After a whole paint the right edges of the LEVEL block and the row are brought back to the frames' look.
    if (rightEdgesToSettle)
    {
        rightEdgesToSettle = false;
        // Strips one unit wide that end at the row's right edge. At a whole pixel scale their clip
        // does not pass that edge, so paint takes the readings layer for them and does not set the
        // flag again.
        for (const auto& r : { levelBounds, rowBounds })
            repaint (r.withLeft (r.getRight() - 1));
        repaintAsked = true;
    }

    if (lastChanges.graph)
    {
        graph.repaint();
        repaintAsked = true;
    }
    if (lastChanges.level)
    {
        repaint (levelBounds);
        repaintAsked = true;
    }
    for (int i = 0; i < numBoxes; ++i)
        if (lastChanges.boxes[(size_t) i])
        {
            repaint (boxBounds[(size_t) i]);
            repaintAsked = true;
        }
}
