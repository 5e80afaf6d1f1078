/*
 * Lays out the Stage View window, turns mouse events into a hovered or soloed stage, and moves the
 * display values on once per frame. The frame callback measures the elapsed time and passes it to
 * advanceFrameBy, which drains the audio taps into the analysers and stores smoothed spectra,
 * levels and reductions in the StageGraph member. Painting then reads those stored values, so how
 * often a paint happens does not alter their speed. Boxes are identified by chain codes, while
 * hover, solo and the graph's arrays use curve stage indices; chainEntry is the bridge between the
 * two.
 */
#include "editor/StageViewContent.h"

#include "engine/AudioTapFifo.h"
#include "engine/ParameterIds.h"
#include "engine/Tessara.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ThemeFonts.h"

#include <cmath>

namespace ids = k76::ids;

// No code is rejected: anything below zero gives INPUT and anything from numMovable up gives
// OUTPUT, so a stray code cannot index past the movable stages.
StageViewContent::ChainEntry StageViewContent::chainEntry (int code) noexcept
{
    // A code names INPUT, a movable stage by its id, or OUTPUT.
    const auto& stage = code < 0 ? k76::stages::of (k76::StageKey::input)
                                 : (code < k76::stages::numMovable ? k76::stages::movable (code)
                                                                   : k76::stages::of (k76::StageKey::output));
    return { stage.title, stage.accent, StageGraph::curveIndexOf (stage.key), stage.key };
}

// chainCodes is declared before processor and so is initialised first. That is why it is filled by
// the static helper from the argument p; readChainCodes() would use the processor reference before
// it is bound.
StageViewContent::StageViewContent (Tessara& p) : chainCodes (readChainCodesOf (p)), processor (p), graph (p)
{
    // An opaque component has to cover its whole area itself, which the fillAll at the start of
    // paint does.
    setOpaque (true);
    addAndMakeVisible (graph);
    frameTick = juce::VBlankAttachment (this, [this] { advanceFrame(); });
}

StageViewContent::~StageViewContent()
{
    // Detaches the frame callback before any member that advanceFrame uses is destroyed.
    frameTick = juce::VBlankAttachment();
}

// Puts the processor's order between the two fixed ends. An order of 2, 0, 1, 3, 4 becomes -1, 2,
// 0, 1, 3, 4, 5.
std::array<int, StageViewContent::numBoxes> StageViewContent::readChainCodesOf (const Tessara& p)
{
    const auto order = p.decodeStageOrder();
    std::array<int, numBoxes> codes {};
    codes[0] = -1; // INPUT
    for (size_t k = 0; k < order.size(); ++k)
        codes[k + 1] = order[k];
    codes[6] = k76::stages::numMovable; // OUTPUT
    return codes;
}

std::array<int, StageViewContent::numBoxes> StageViewContent::readChainCodes() const { return readChainCodesOf (processor); }

//==============================================================================
void StageViewContent::resized()
{
    // Everything sits inside a 12 pixel margin. Each height and gap is capped by the space still
    // left, so a very small window gives empty rectangles, not negative heights. At 800 by 500, W
    // is 776 and H is 476, the content below the title starts at y 42, the stage row at 364, and
    // the graph is 656 by 314.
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

    const int bw = W / 7;
    for (int i = 0; i < numBoxes - 1; ++i)
        boxBounds[(size_t) i] = { 12 + i * bw, rowBounds.getY(), bw, rh };
    // The last box takes what the integer division leaves over, so the row is filled exactly: with
    // W at 776 six boxes are 110 wide and this one is 116.
    boxBounds[numBoxes - 1] = { 12 + 6 * bw, rowBounds.getY(), W - 6 * bw, rh };
}

void StageViewContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (kast::colours::window));

    g.setColour (juce::Colour (kast::colours::lightText));
    g.setFont (kast::ThemeFonts::captionFont (12.0f).boldened());
    g.drawText ("STAGE VIEW", titleBounds, juce::Justification::centredLeft, false);

    // The focus pill.
    const char* name = "ALL";
    juce::Colour entryColour;
    // The solo value is a curve stage index, so the name and colour are found by walking the chain
    // codes until one maps to that index.
    const bool solo = graph.soloStage >= 0;
    if (solo)
        for (int code = -1; code <= 5; ++code)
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
    // The half pixel inset puts the one pixel stroke on whole pixels inside the 20 pixel high
    // pill.
    g.drawRoundedRectangle ({ pill.getX() + 0.5f, pill.getY() + 0.5f, pill.getWidth() - 1.0f, 19.0f }, 2.0f, 1.0f);
    g.setColour (solo ? entryColour : juce::Colour (kast::colours::greyText));
    g.setFont (kast::ThemeFonts::labelFont (10.5f));
    g.drawText (juce::String ("SOLO: ") + name, pill, juce::Justification::centred, false);

    paintLevelBlock (g, levelBounds);

    g.setColour (juce::Colour (kast::colours::menuBackground));
    g.fillRoundedRectangle (rowBounds.toFloat(), 2.8f);
    g.setColour (juce::Colour (kast::colours::boxOutline));
    g.drawRoundedRectangle (rowBounds.toFloat().reduced (0.5f), 2.8f, 1.0f);

    for (int i = 0; i < numBoxes; ++i)
        paintStageBox (g, boxBounds[(size_t) i], chainCodes[(size_t) i], i == 0);
}

//==============================================================================
void StageViewContent::setHoverStage (int curveStage)
{
    // Mouse moves arrive continuously, so staying within one box must not trigger a repaint each
    // time.
    if (graph.hoverStage == curveStage)
        return;
    graph.hoverStage = curveStage;
    graph.repaint();
    repaint();
}

void StageViewContent::setSoloStage (int curveStage)
{
    graph.soloStage = curveStage;
    graph.repaint();
    repaint();
}

// Looks up the stage through chainCodes, the same codes paint uses, so a hit matches the box on
// screen. Neighbouring boxes share an edge, and that pixel column belongs to the right-hand box.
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

// Focus changes on release, and a drag cancels it. Clicking the soloed box again releases it, the
// pill clears any solo, and the OUTPUT box does nothing because its curve stage is -1.
void StageViewContent::mouseUp (const juce::MouseEvent& e)
{
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    if (pillBounds.contains (e.getPosition()))
    {
        setSoloStage (-1);
        return;
    }
    if (const int c = boxAt (e.getPosition()); c >= 0)
        setSoloStage (c == graph.soloStage ? -1 : c);
}

//==============================================================================
bool StageViewContent::drainTap (k76::AudioTapFifo& tap, VoiceAnalyser& analyser)
{
    bool any = false;
    for (;;)
    {
        const int n = tap.read (graph.tapScratch.data(), (int) graph.tapScratch.size());
        if (n <= 0)
            return any;
        // The samples must be pushed before the next read overwrites the scratch buffer.
        analyser.push (graph.tapScratch.data(), n);
        any = true;
    }
}

void StageViewContent::advanceFrame()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    // The first frame has no predecessor and counts as 1/60 s. Later steps are held to 0.1 s, so
    // after a half-second stall the meters move by a tenth of a second and do not jump.
    const double dt = lastFrameMs <= 0.0 ? 1.0 / 60.0 : juce::jlimit (0.0, 0.1, (now - lastFrameMs) * 0.001);
    lastFrameMs = now;
    advanceFrameBy (dt);
}

namespace
{
// Moves a shown value toward its target: by rise when the target is above, else by fall.
void follow (float& shown, float target, float rise, float fall)
{
    // The factors are the share of the remaining distance covered in this frame: from -40 toward
    // -20 with a rise of 0.5 gives -30.
    shown += (target - shown) * (target > shown ? rise : fall);
}

// Converts a linear peak to dB with a floor of -100, which also keeps zero out of the logarithm.
// The level jumps up at once and falls at 24 dB per second: from -6, a silent step of 0.1 s gives
// -8.4. The hold stays for 1.5 s, then falls at 20 dB per second but not below the level.
void advanceLevel (float& level, float& hold, float& holdSeconds, float peak, float dt)
{
    const float l = std::max (20.0f * std::log10 (std::max (peak, 1.0e-5f)), -100.0f);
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
    const auto dt = (float) seconds;
    const double rate = processor.getSampleRate();
    // Without a positive sample rate the analysis has no time base, so the taps stay undrained and
    // the values stay put.
    if (rate > 0.0)
    {
        auto& gr = graph;

        // Both drains are stored before they are combined; joined directly with ||, the second
        // would be skipped whenever the first found samples.
        const bool inputArrived = drainTap (processor.getGraphInputTap(), gr.inputAnalyser);
        const bool outputArrived = drainTap (processor.getGraphOutputTap(), gr.outputAnalyser);
        gr.silenceSeconds = (inputArrived || outputArrived) ? 0.0f : gr.silenceSeconds + dt;
        if (gr.silenceSeconds > 0.1f)
        {
            // After more than 0.1 s without samples the silence buffer is pushed instead, so the
            // spectra can move on from the last sound. The count matches the frame time, about 801
            // samples for 1/60 s at 48 kHz, and is capped by the buffer.
            const int n = std::min ((int) (dt * rate) + 1, (int) gr.silence.size());
            gr.inputAnalyser.push (gr.silence.data(), n);
            gr.outputAnalyser.push (gr.silence.data(), n);
        }

        gr.inputAnalyser.analyse (rate);
        gr.outputAnalyser.analyse (rate);

        // Exponential factors make the speed independent of the frame rate, with time constants of
        // 40 ms up and 300 ms down. At 1/60 s they are about 0.34 and 0.054.
        const float rise = 1.0f - std::exp (-dt / 0.04f), fall = 1.0f - std::exp (-dt / 0.3f);
        const auto smooth = [&] (const VoiceAnalyser& analyser, std::array<float, StageGraph::numBands>& shown) {
            for (int i = 0; i < StageGraph::numBands; ++i)
            {
                float power = 0.0f;
                // Outside fine mode each band is the mean power of five neighbours. At the ends
                // the edge band is repeated, so band 0 averages bands 0, 0, 0, 1 and 2.
                if (gr.fine)
                    power = analyser.bands[(size_t) i];
                else
                    for (int k = i - 2; k <= i + 2; ++k)
                        power += 0.2f * analyser.bands[(size_t) juce::jlimit (0, StageGraph::numBands - 1, k)];
                const float target = juce::jlimit (-90.0f, 2.0f, 10.0f * std::log10 (std::max (power, 1.0e-10f)));
                follow (shown[(size_t) i], target, rise, fall);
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
                if (gr.peakHoldSeconds[(size_t) i] > 1.5f)
                    peak = std::max (peak - 12.0f * dt, out);
            }
        }

        // Taken once, so the reductions and peaks used below belong to the same snapshot.
        const auto readings = processor.readCaptureSnapshot();

        gr.readParameters();

        const bool bypassed = processor.getRawValue (ids::bypass) > 0.5f;
        const float onStep = 1.0f - std::exp (-dt / 0.08f);
        for (int i = 0; i < StageGraph::numCurveStages; ++i)
        {
            const char* switchId = k76::stages::of (StageGraph::curveStages[(size_t) i].stage).switchId;
            // Bypass drives each stage toward off whatever its own switch says. With the 80 ms
            // time constant a full change passes 0.5, where the boxes switch their text, after
            // about 55 ms.
            const float target = bypassed ? 0.0f : (processor.getRawValue (switchId) > 0.5f ? 1.0f : 0.0f);
            gr.onAmount[(size_t) i] += (target - gr.onAmount[(size_t) i]) * onStep;
        }

        // A curve stage's reading: its stage's reduction, as far as the stage is on.
        const auto reading = [&] (int curve) {
            // Reductions are indexed by engine stage id but onAmount by curve index, so the two
            // must not be swapped.
            const int stageId = k76::stages::stageId (StageGraph::curveStages[(size_t) curve].stage);
            return readings.stageReduction[stageId] * gr.onAmount[(size_t) curve];
        };
        const float gainRise = 1.0f - std::exp (-dt / 0.03f), gainFall = 1.0f - std::exp (-4.0f * dt);
        // The limiter is left out here because it has its own hold further down.
        for (const int curve : { StageGraph::expStage, StageGraph::compStage, StageGraph::deEssStage })
            follow (gr.reduction[(size_t) curve], reading (curve), gainRise, gainFall);
        for (int b = 0; b < 4; ++b)
            follow (gr.clarifyBands[(size_t) b], readings.clarifyBands[b] * gr.onAmount[StageGraph::clarifyStage], gainRise,
                    gainFall);

        advanceLevel (gr.inputLevel, gr.inputHold, gr.inputHoldSeconds, readings.inputPeak, dt);
        advanceLevel (gr.outputLevel, gr.outputHold, gr.outputHoldSeconds, readings.outputPeak, dt);

        // Readings of at least 80 percent of the shown value keep it up and restart the hold. With
        // 5 dB shown, a reading of 4.2 holds it at 5, while a reading of 2 lets it fall at 20 dB
        // per second once 0.15 s have passed.
        auto& limiter = gr.reduction[StageGraph::limStage];
        const float s = reading (StageGraph::limStage);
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
        gr.repaint();
    }
    // The title and pill do not change from frame to frame, so just the level block and the stage
    // row are redrawn.
    repaint (levelBounds);
    repaint (rowBounds);
}
