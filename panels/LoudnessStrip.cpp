/*
 * Runs the loudness section: it lays out its controls, turns clicks into measurement and check
 * commands, and shows the results. Clicks only change the processor's state; the next update reads
 * that state back and sets button labels, the status line and the display. The layout depends on
 * the mode and on whether the audiobook target is chosen, so update compares both with the last
 * layout and lays out again when either differs. Readings are stored in members before readouts()
 * is called, and the result is compared with what was last drawn to decide what to repaint.
 */
#include "panels/LoudnessStrip.h"

#include "engine/LoudnessTargets.h"
#include "engine/ParameterIds.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/qev/ComponentProperties.h"
#include "panels/LoudnessStripLook.h"

#include <cmath>

using namespace loudnessstrip;

namespace
{
// Compared with the rounded value of the target parameter, so it is a choice's index and not a
// LUFS figure.
constexpr int audiobookTarget = k76::targets::audiobook;
} // namespace

LoudnessStrip::LoudnessStrip (Tessara& p)
    : processor (p),
      led (teal),
      modeButtons (p.getParameterState(), k76::ids::loudnessMode, { "AUTO", "MEASURE" }, teal),
      targetList (p),
      ceilingButtons (p.getParameterState(), k76::ids::loudnessCeiling, { "-1", "-3" }, teal)
{
    auto& state = processor.getParameterState();
    led.setTitle ("Loudness on");
    ledAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, k76::ids::loudnessOn, led);
    // Needed besides ledAttachment because update returns early while the section is off: without
    // this callback, switching off would not repaint the whole strip. It also catches changes that
    // do not come from the LED, such as host automation.
    if (auto* on = state.getParameter (k76::ids::loudnessOn))
        onWatcher = std::make_unique<juce::ParameterAttachment> (*on, [this] (float) { onLoudnessOnChanged(); });

    for (auto* b : { &measureButton, &checkButton })
    {
        b->getProperties().set (juce::Identifier (qev::props::voiceStyle), "listen");
        kast::setArcColour (*b, teal);
    }
    measureButton.onClick = [this] { onMeasureClicked(); };
    checkButton.onClick = [this] { onCheckClicked(); };

    for (auto* c : std::initializer_list<juce::Component*> { &led, &modeButtons, &targetList, &ceilingButtons, &measureButton, &checkButton, &display })
        addAndMakeVisible (c);

    qev::setHelp (led, "Loudness On / Off",
                  "Switches LOUDNESS in or out, to compare. In, it sets the final level - OUTPUT LEVEL is set aside - and true peaks stay under the CEILING you choose.");
    qev::setHelp (*this, "Loudness",
                  "Brings the voice to a standard loudness (LUFS) for podcasts, streaming or broadcast. Its LED switches it in, like any other stage.");
    qev::setHelp (modeButtons.getButton (0), "Auto",
                  "Gently rides the level towards the target, holding still in pauses. On AUDIOBOOK it holds still while you record, so a narration keeps its natural dynamics.");
    qev::setHelp (modeButtons.getButton (1), "Measure",
                  "The accurate way for finished recordings: press MEASURE, play the section through, press APPLY - it works out the one fixed gain that puts it on target. A clean change of volume after every stage, so the LIMITER keeps its sound.");
    qev::setHelp (targetList, "Targets",
                  "The loudness to aim for. PODCAST -16 LUFS, STREAMING -14, BROADCAST -23, AUDIOBOOK -19 (which also sets CEILING to -3 for Audible's ACX). CUSTOM: click its number to type your own.");
    qev::setHelp (targetList.getCustomLabel(), "Custom Target",
                  "Click to type your own target in LUFS, from -36 to -6 (e.g. -24 for US broadcast).");
    qev::setHelp (ceilingButtons.getButton (0), "Ceiling -1 dBTP",
                  "How high peaks may go: no true peak over -1 dBTP, which is what podcast apps, streaming services and broadcasters ask for. The usual choice.");
    qev::setHelp (ceilingButtons.getButton (1), "Ceiling -3 dBTP",
                  "No peak over -3 dB, which Audible's audiobook rules (ACX) ask for. It measures between the samples, as dBTP means, so what you pick is what you get.");
    qev::setHelp (checkButton, "Check",
                  "Arms Audible's ACX check, then bounce or play the whole file through once - RMS, PEAK and NOISE fill in as it goes, green if they meet the spec. There is nothing to apply: it only reports. Press again to stop.");
    qev::setHelp (measureButton, "Measure / Apply",
                  "MEASURE starts a fresh measurement: play the voice through (start to finish is best; stopping, starting and looping are fine). APPLY then sets the gain that puts it on the target. Afterwards the reading carries on, to check the result.");
    qev::setHelp (display, "Loudness",
                  "The ladder: the loudness over the last 3 seconds against the target (the teal mark). The number: in MEASURE, the integrated LUFS that delivery specs mean; in AUTO, the LIVE LEVEL it steers by.");
}

LoudnessStrip::~LoudnessStrip() = default;

bool LoudnessStrip::isOn() const
{
    return processor.getRawValue (k76::ids::loudnessOn) > 0.5f;
}

void LoudnessStrip::onLoudnessOnChanged()
{
    repaint();
}

void LoudnessStrip::setTopInset (int pixels)
{
    // An unchanged inset costs nothing. A new one must call resized() by hand, because the
    // component's own bounds have not changed and JUCE would not call it.
    if (pixels == topInset)
        return;
    topInset = pixels;
    resized();
    repaint();
}

void LoudnessStrip::setHighlighted (bool shouldBeHighlighted)
{
    if (shouldBeHighlighted == highlighted)
        return;
    highlighted = shouldBeHighlighted;
    repaint();
}

void LoudnessStrip::resized()
{
    // Must run before the shift below. It gives all the children fresh positions from the
    // section's top, so the inset is added once; a child it did not place would slide further down
    // on every call. The boxes kept for painting are not children and stay in section coordinates,
    // without the inset.
    layoutSection();
    // The section is laid out from its own top; the inset moves it down.
    if (topInset != 0)
        for (auto* child : getChildren())
            child->setTopLeftPosition (child->getX(), child->getY() + topInset);
}

// Places everything as if the section began at y = 0. It reads the mode from the parameter but
// takes audiobookLayout as update last set it, so update must refresh that flag before asking for
// a new layout.
void LoudnessStrip::layoutSection()
{
    const int w = getWidth(), h = juce::jmax (0, getHeight() - topInset);
    const int ledWidth = juce::jmin (w, 38);
    led.setBounds (w - ledWidth, 0, juce::jmax (ledWidth - 2, 0), juce::jmin (h, 40));

    const int x = 9;
    const int l = juce::jmax (w - 18, 0);
    // The height to share out, after 52 px at the top and a 12 px margin at the bottom. For h =
    // 500 it is 436.
    int rest = juce::jmax ((h - 52) - 12, 0);

    // The display is served first and sits at the bottom, so a short strip squeezes the rows above
    // it instead. For h = 500 it takes 144 px from y = 344, and after the 10 px gap the rows have
    // 282 px.
    const int displayHeight = juce::jmin (rest, 144);
    display.setBounds (x, 52 + rest - displayHeight, l, displayHeight);
    rest -= displayHeight;
    rest -= juce::jmin (rest, 10);

    int y = 52;
    // Hands out the next slice from the top and returns its y and height. It gives no more than is
    // left, so once rest reaches 0 later rows get zero height at the same y and do not run into
    // the display.
    const auto take = [&] (int wanted) {
        const int taken = juce::jmin (rest, wanted);
        const int top = y;
        y += taken;
        rest -= taken;
        return std::pair<int, int> { top, taken };
    };
    const auto gap = [&] (int wanted) { take (wanted); };

    auto [modeY, modeH] = take (24);
    modeButtons.setBounds (x, modeY, l, modeH);
    gap (6);
    auto [listY, listH] = take (125);
    targetList.setBounds (x, listY, l, listH);
    gap (5);
    auto [ceilingY, ceilingH] = take (22);
    ceilingRowBox = { x, ceilingY, l, ceilingH };
    const int ceilingWidth = juce::jmin (l, 66);
    ceilingButtons.setBounds (x + l - ceilingWidth, ceilingY, ceilingWidth, ceilingH);
    gap (6);
    // The audiobook layout needs a taller box here, which is why a change of target has to trigger
    // a new layout.
    auto [statusY, statusH] = take (audiobookLayout ? 45 : 30);
    statusBox = { 11, statusY, juce::jmax (w - 22, 0), statusH };
    gap (5);
    auto [rowY, rowH] = take (26);
    const juce::Rectangle<int> buttonRow (x, rowY, l, rowH);

    const int mode = juce::roundToInt (processor.getRawValue (k76::ids::loudnessMode));
    const bool measureMode = mode == 1;
    const bool checkShown = audiobookLayout && mode == 0;
    // Both buttons get the same rectangle. They never show together, because one needs mode 1 and
    // the other mode 0.
    measureButton.setBounds (buttonRow);
    measureButton.setVisible (measureMode);
    checkButton.setBounds (buttonRow);
    checkButton.setVisible (checkShown);

    // In MEASURE the status line goes under the button. When CHECK is shown it has no place, so
    // its box is empty. Otherwise no button is visible and it starts at the button's row, with 46
    // px covering the same height as the 26 px button and 20 px line together.
    if (measureMode)
    {
        auto [lineY, lineH] = take (20);
        statusLineBox = { x, lineY, l, lineH };
    }
    else if (checkShown)
        statusLineBox = {};
    else
        statusLineBox = { x, rowY, l, 46 };

    // Recorded so that update can tell when the layout no longer matches the settings.
    layoutMode = mode;
    layoutAudiobook = audiobookLayout;
}

void LoudnessStrip::update (const Tessara::MeterReadings& s, float dt)
{
    if (! isOn())
    {
        // A measurement does not go on behind a section that is switched off; it is cancelled
        // without being applied. The return then leaves the display and texts as they were.
        if (processor.isMeasuring())
            processor.cancelMeasurement();
        return;
    }

    const int mode = juce::roundToInt (processor.getRawValue (k76::ids::loudnessMode));
    const bool autoMode = mode == 0;
    audiobookLayout = juce::roundToInt (processor.getRawValue (k76::ids::loudnessTarget)) == audiobookTarget;
    // audiobookLayout has just been refreshed, so layoutSection sees the new value. This also
    // picks up changes made by the host or a preset, since it compares values and does not rely on
    // clicks.
    if (mode != layoutMode || audiobookLayout != layoutAudiobook)
        resized();

    // Measuring belongs to MEASURE mode, so a switch to AUTO drops it. This comes before the
    // button and status text are worked out, so they do not show a measurement that has ended.
    if (autoMode && processor.isMeasuring())
        processor.cancelMeasurement();

    const float target = processor.targetLufs();
    const float number = autoMode ? s.riderLufs : s.integratedLufs;

    // The ladder rises at once and falls at most 20 LU a second; the number
    // changes at most four times a second.
    display.ladderLufs = juce::jmax (display.ladderLufs - 20.0f * dt, s.shortTermLufs);
    // Latches the number for a quarter of a second so it stays readable. With updates 1/30 s
    // apart, the 0.25 s run out on the eighth one.
    display.numberCountdown -= dt;
    if (display.numberCountdown <= 0.0f)
    {
        display.numberCountdown = 0.25f;
        display.shownLufs = number;
    }
    display.targetLufs = target;
    display.autoMode = autoMode;
    // Repainted when what it draws changes: a segment, the number, its colour, the target.
    if (auto drawn = display.drawnState(); drawn != displayDrawn)
    {
        // Kept as the reference for the next update, so an unchanged display is not repainted.
        displayDrawn = std::move (drawn);
        display.repaint();
    }

    const bool measuring = processor.isMeasuring();
    // Without dontSendNotification, setting the state from here would count as a click and run
    // onMeasureClicked. The label names what the next click will do.
    measureButton.setToggleState (measuring, juce::dontSendNotification);
    measureButton.setButtonText (measuring ? "APPLY" : "MEASURE");

    acxRms = s.acxRmsDb;
    acxNoise = s.acxNoiseFloorDb;

    // Measuring an audiobook also checks it.
    if (audiobookLayout && mode == 1 && processor.isMeasuring() && ! processor.isAcxCheckRunning())
        processor.startAcxCheck();

    // Read after the automatic start above, so the button's state already reflects a check begun
    // in this same update.
    const bool checking = processor.isAcxCheckRunning();
    checkButton.setToggleState (checking, juce::dontSendNotification);
    checkButton.setButtonText (checking ? "CHECKING" : "CHECK");
    // Visibility is settled in layoutSection, so a mismatch is put right by a new layout and not
    // by showing or hiding the button here, which would leave the status line's box wrong.
    if ((audiobookLayout && autoMode) != checkButton.isVisible())
        resized();

    noVoiceTimer = juce::jmax (noVoiceTimer - dt, 0.0f);
    // The remainder is kept when the phase wraps, so the pulse runs on evenly whatever the update
    // interval.
    pulsePhase = std::fmod (pulsePhase + dt, pulsePeriod);

    juce::String text;
    juce::Colour colour (grey);
    bool newPulsing = false, newPeaksAtCeiling = false;
    if (! autoMode)
    {
        // Tested before the measuring state because a refused APPLY leaves the measurement
        // running; in the other order its "MEASURING" text would hide the message.
        if (noVoiceTimer > 0.0f)
        {
            text = "NO VOICE HEARD YET";
            colour = juce::Colour (amber);
        }
        else if (processor.isMeasuring())
        {
            text = "MEASURING " + juce::String (juce::roundToInt (s.measuredSeconds)) + " S";
            colour = juce::Colour (teal);
        }
        else if (! processor.hasLoudnessBase())
            text = "NOT MEASURED YET";
        else if (s.integratedLufs <= -99.0f || s.measuredSeconds < 5.0f)
            text = "PLAY TO CHECK";
        else
        {
            // Reached only with a usable reading: above -99 LUFS and at least 5 seconds long.
            // Against a target of -16, a reading of -16.4 is within 0.5 and is on target, while
            // -17.2 gives d = -1.2 and reads "1.2 LOW - MEASURE AGAIN".
            const float d = s.integratedLufs - target;
            if (std::abs (d) <= 0.5f)
            {
                text = "ON TARGET";
                colour = juce::Colour (green);
            }
            else
            {
                text = oneDecimal (std::abs (d)) + (d < 0.0f ? " LOW" : " HIGH") + " - MEASURE AGAIN";
                colour = juce::Colour (amber);
            }
        }
        newPulsing = processor.isMeasuring();
    }
    else
    {
        // The first match wins: a recording hold outranks a missing voice, which outranks peaks at
        // the ceiling, and a pause comes last before normal riding.
        if (s.recordingHold)
        {
            text = "HELD WHILE RECORDING";
            colour = juce::Colour (teal);
        }
        else if (s.riderLufs <= -99.0f)
            text = "WAITING FOR VOICE";
        else if (s.ceilingLimited)
        {
            text = "PEAKS AT CEILING";
            colour = juce::Colour (amber);
        }
        else if (s.riderHolding)
            text = "HOLDING (PAUSE)";
        else
        {
            text = "RIDING THE LEVEL";
            colour = juce::Colour (teal);
        }
        // Kept apart from the text, so the flag is still set when a recording hold has taken over
        // the status line.
        newPeaksAtCeiling = s.ceilingLimited;
    }
    ceiling = s.ceilingDbtp;

    // The rows as they would draw now, against what the last paint drew: their texts and colours.
    gain = s.loudnessGainDb;
    // These members must hold the new readings before readouts() runs below, or the comparison
    // would use the previous update's values.
    peak = s.truePeakDbtp;
    peaksAtCeiling = newPeaksAtCeiling;
    juce::String rows;
    for (const auto& row : readouts())
        rows << row.label << '\t' << row.value << '\t' << juce::String::toHexString ((int) row.colour.getARGB()) << '\n';

    // Colours count as well as texts, since a row can keep its value and still change colour.
    const bool still = text == statusText && colour == statusColour && rows == drawnReadouts && s.ceilingDbtp == lastCeiling;
    // The last condition lets the pulse move on every update even when nothing else has changed.
    if (! still || newPulsing != pulsing || newPulsing)
    {
        statusText = text;
        statusColour = colour;
        drawnReadouts = rows;
        lastCeiling = s.ceilingDbtp;
        // While only the pulse moves, only the status line with the pulse's glow.
        const bool pulseOnly = still && newPulsing && pulsing;
        // Set only after pulseOnly has used the old value. On the first pulsing update that value
        // is false, so the whole strip is repainted once before the smaller repaints begin; the
        // update that ends the pulse repaints it all again.
        pulsing = newPulsing;
        // statusLineBox is in section coordinates, so the inset is added to reach the component's
        // own. The extra 8 px on each side cover the glow.
        if (pulseOnly)
            repaint (statusLineBox.expanded (8).translated (0, topInset));
        else
            repaint();
    }
}

// The first click starts measuring and the next one applies. A successful capture needs nothing
// more here, because update reads the processor's state and changes the button and text.
void LoudnessStrip::onMeasureClicked()
{
    if (! processor.isMeasuring())
    {
        processor.startMeasurement();
        return;
    }
    // Refused when nothing was heard yet: say so for 2 s and keep measuring.
    if (! processor.captureLoudnessBase())
        noVoiceTimer = 2.0f;
}

// Toggles on the processor's own state and not on the button's, so it stays right when update has
// started the check by itself during an audiobook measurement.
void LoudnessStrip::onCheckClicked()
{
    if (processor.isAcxCheckRunning())
        processor.stopAcxCheck();
    else
        processor.startAcxCheck();
}
