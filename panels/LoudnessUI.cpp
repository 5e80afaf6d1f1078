/*
 * Draws the loudness screen and runs the target list. The screen derives its colours, texts and
 * positions from a few stored numbers through small helpers, which paint and drawnState share, so
 * comparing states tells whether the picture would differ. The list does not set its own selection
 * on a click or an edit: it writes the parameter, and the attachment's callback then updates
 * selectedRow. A change by the host or a preset therefore takes the same path as one by the mouse.
 */
#include "panels/LoudnessUI.h"

#include "engine/ParameterIds.h"
#include "engine/ParameterText.h"
#include "engine/Stages.h"
#include "kit/kast/DrawingHelpers.h"
#include "kit/kast/LookAndFeel.h"
#include "kit/kast/ThemeFonts.h"

#include <cmath>

namespace LoudnessUI
{
namespace
{
constexpr juce::uint32 grey = kast::colours::greyText;
constexpr juce::uint32 light = kast::colours::lightText;
constexpr juce::uint32 dim = kast::colours::dimGrey;
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 teal = k76::stages::accent (k76::StageKey::loudness);
constexpr juce::uint32 green = kast::colours::green;
constexpr juce::uint32 red = kast::colours::red;
constexpr juce::uint32 unlit = kast::colours::unlitSegment;
constexpr juce::uint32 valueBox = kast::colours::valueBox;

// The selected CUSTOM row's number: light on the teal row, like the other
// selected rows' texts (a dark text there is hard to read).
constexpr juce::uint32 selectedCustomText = white;

juce::Font font (float height, int weight, float kerning)
{
    return kast::ThemeFonts::condensedFont (height, weight).withExtraKerningFactor (kerning);
}

constexpr auto& rowLufs = k76::targets::fixedLufs;
} // namespace

//==============================================================================
Display::Display() = default;
Display::~Display() = default;

// Segments count from 1 at the bottom, each with 1 px free above and below. With a ladder of 170
// px the step is 10, so segment 1 is 8 px high and starts 9 px above the ladder's bottom.
juce::Rectangle<float> Display::Geometry::segment (int i) const
{
    const float step = ladderHeight / (float) segmentCount;
    return { ladderX, ladderBottom - (float) i * step + 1.0f, 12.0f, juce::jmax (step - 2.0f, 2.0f) };
}

float Display::Geometry::yOf (float lufs) const
{
    // The scale spans 34 units: -40 is the bottom, -6 the top and -23 exactly halfway. A segment's
    // value lies on the upper edge of its step. Nothing is clamped here, so callers limit values
    // that may leave the scale.
    return ladderBottom - ladderHeight * (lufs + 40.0f) / 34.0f;
}

Display::Geometry Display::geometry() const
{
    // Each part takes its wish or what is left, so no size turns negative in a small component. At
    // 200 x 200 the ladder starts at x 18, the labels at 34 and the number at 54 with a width of
    // 136; the ladder is 164 px high, from y 28 to 192.
    const int w = getWidth(), h = getHeight();
    const int contentHeight = juce::jmax (h - 16, 0);
    const int captionRow = juce::jmin (contentHeight, 12);
    const int gap = juce::jmin (contentHeight - captionRow, 8);
    const int c = contentHeight - captionRow - gap;

    const int cw = juce::jmax (w - 20, 0);
    const int g = juce::jmin (cw, 8);
    const int lw = juce::jmin (cw - g, 12);
    const int sw = juce::jmin (cw - g - lw, 22);
    const int rest = cw - g - lw - sw;

    Geometry geo;
    geo.ladderX = (float) (10 + g);
    geo.ladderWidth = (float) lw;
    geo.ladderBottom = (float) (h - 8);
    geo.ladderHeight = (float) c;
    geo.ladderTop = geo.ladderBottom - (float) c;
    geo.labelX = geo.ladderX + (float) lw + 4.0f;
    geo.labelWidth = (float) sw;
    geo.numberX = (float) (g + lw + sw + 12);
    geo.numberWidth = (float) juce::jmax (rest - 2, 0);
    return geo;
}

juce::Colour Display::segmentColour (int i) const
{
    // A segment lights once the level is within 1 below its value. With a target of -16, the lit
    // segments up to -18 are green, -16 and -14 are teal, and -12 and above are red.
    if (! isSegmentLit (i))
        return juce::Colour (unlit);
    const float t = segmentValue (i);
    if (t > targetLufs + 2.0f)
        return juce::Colour (red);
    if (t >= targetLufs - 1.0f)
        return juce::Colour (teal);
    return juce::Colour (green);
}

juce::String Display::numberText() const
{
    return shownLufs <= -99.0f ? juce::String ("--.-") : juce::String (shownLufs, 1);
}

juce::Colour Display::numberColour() const
{
    if (shownLufs <= -99.0f)
        return juce::Colour (dim);
    return juce::Colour (std::abs (shownLufs - targetLufs) <= 1.0f ? teal : light);
}

juce::String Display::targetText() const
{
    return "TARGET " + juce::String (targetLufs, 1);
}

juce::String Display::drawnState() const
{
    // Built from the rounded and coloured results, not the raw numbers: a level moving from -16.01
    // to -16.02 leaves the text as it was and costs no repaint. Whatever else paint comes to
    // derive from the stored values must be added here, or the screen would keep an old picture.
    juce::String state;
    for (int i = 1; i <= segmentCount; ++i)
        state << juce::String::toHexString ((int) segmentColour (i).getARGB()) << ' ';
    state << numberText() << '\t' << juce::String::toHexString ((int) numberColour().getARGB()) << '\t' << captionText() << '\t'
          << targetText() << '\t' << juce::String (geometry().yOf (juce::jlimit (-40.0f, -6.0f, targetLufs)), 3);
    return state;
}

void Display::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto area = getLocalBounds().toFloat();
    kast::fillInsetBox (g, area, 2.8f);
    kast::drawInsetRim (g, area, 2.8f);

    const int contentHeight = juce::jmax (h - 16, 0);
    g.setColour (juce::Colour (grey));
    g.setFont (font (10.83f, 1, 0.1f));
    g.drawText ("LOUDNESS", juce::Rectangle<float> (10.0f, 8.0f, (float) juce::jmax (w - 20, 0), (float) juce::jmin (contentHeight, 12)),
                juce::Justification::centredLeft, false);

    const auto geo = geometry();

    for (int i = 1; i <= segmentCount; ++i)
    {
        g.setColour (segmentColour (i));
        g.fillRoundedRectangle (geo.segment (i), 0.6f);
    }

    g.setColour (juce::Colour (dim));
    g.setFont (font (9.52f, 1, 0.02f));
    for (int v : { -6, -14, -23, -30, -40 })
        g.drawText (juce::String (v), juce::Rectangle<float> (geo.labelX, geo.yOf ((float) v) - 5.0f, geo.labelWidth, 10.0f),
                    juce::Justification::centredLeft, false);

    const float markY = geo.yOf (juce::jlimit (-40.0f, -6.0f, targetLufs));
    g.setColour (juce::Colour (teal));
    g.fillRect (geo.ladderX - 3.0f, markY - 1.0f, geo.ladderWidth + 6.0f, 2.0f);
    juce::Path triangle;
    triangle.addTriangle (geo.ladderX - 9.0f, markY - 4.0f, geo.ladderX - 9.0f, markY + 4.0f, geo.ladderX - 4.0f, markY);
    g.fillPath (triangle);

    // The number, caption and target line form a block of about 70 px, centred on the ladder's
    // height. The integer division keeps it on whole pixels: a height of 164 gives an offset of
    // 47.
    const int c = (int) geo.ladderHeight;
    const float top = geo.ladderTop + (float) ((c - 70) / 2);

    g.setColour (numberColour());
    g.setFont (font (30.24f, 2, 0.02f));
    g.drawText (numberText(), juce::Rectangle<float> (geo.numberX, top, geo.numberWidth, 36.0f), juce::Justification::centred, false);

    g.setColour (juce::Colour (grey));
    g.setFont (font (10.26f, 1, 0.1f));
    g.drawText (captionText(), juce::Rectangle<float> (geo.numberX, top + 36.0f, geo.numberWidth, 14.0f), juce::Justification::centred, false);

    g.setColour (juce::Colour (dim));
    g.setFont (font (9.69f, 1, 0.1f));
    g.drawText (targetText(), juce::Rectangle<float> (geo.numberX, top + 50.0f, geo.numberWidth, 16.0f), juce::Justification::centredBottom, false);
}

//==============================================================================
TargetList::TargetList (Tessara& p) : processor (p)
{
    customLabel.setText ({}, juce::dontSendNotification);
    // One click opens the editor, and losing the focus keeps the typed text instead of discarding
    // it.
    customLabel.setEditable (true, true, false);
    customLabel.setJustificationType (juce::Justification::centredRight);
    customLabel.setFont (font (13.44f, 2, 0.02f));
    customLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (light));
    customLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (valueBox));
    customLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (teal));
    customLabel.setMouseCursor (juce::MouseCursor::IBeamCursor);

    auto& state = processor.getParameterState();
    auto* target = state.getParameter (k76::ids::loudnessTarget);
    auto* custom = state.getParameter (k76::ids::loudnessCustom);
    auto* ceiling = state.getParameter (k76::ids::loudnessCeiling);
    jassert (target != nullptr && custom != nullptr && ceiling != nullptr);

    // The callbacks receive plain values, not 0..1: a row number, a loudness or a ceiling index.
    // All three parameters must exist, as they are dereferenced here. The target comes last in the
    // initial updates, when ceilingIndex and the ceiling's attachment, which onTargetChanged uses,
    // are already set.
    targetAttachment = std::make_unique<juce::ParameterAttachment> (*target, [this] (float v) { onTargetChanged (v); });
    customAttachment = std::make_unique<juce::ParameterAttachment> (*custom, [this] (float v) { onCustomChanged (v); });
    customAttachment->sendInitialUpdate();
    ceilingAttachment = std::make_unique<juce::ParameterAttachment> (*ceiling, [this] (float v) { onCeilingChanged (v); });
    ceilingAttachment->sendInitialUpdate();
    targetAttachment->sendInitialUpdate();
    // Only now: the values found at construction never trigger the Audiobook rule.
    ready = true;

    customLabel.onTextChange = [this] { onCustomEdited(); };
    customLabel.onEditorShow = [this] {
        placeTypedNumber();
        onCustomActivated();
    };
    addAndMakeVisible (customLabel);
    // This covers the mouse entering, leaving and pressing; moves within the list are handled by
    // mouseMove.
    setRepaintsOnMouseActivity (true);
}

TargetList::~TargetList() = default;

int TargetList::rowAt (juce::Point<int> position) const noexcept
{
    if (position.x < 0 || position.x >= getWidth() || position.y < 0 || position.y >= rowCount * rowHeight)
        return -1;
    return position.y / rowHeight;
}

void TargetList::mouseDown (const juce::MouseEvent& e)
{
    // Only the parameter is written; selectedRow and the repaint follow in onTargetChanged. Clicks
    // on the CUSTOM number go to the label instead.
    const int row = rowAt (e.getPosition());
    if (row >= 0 && row != selectedRow)
        targetAttachment->setValueAsCompleteGesture ((float) row);
}

void TargetList::mouseMove (const juce::MouseEvent& e)
{
    // The hover highlight follows the mouse from row to row.
    const int row = rowAt (e.getPosition());
    if (row != hoveredRow)
    {
        hoveredRow = row;
        repaint();
    }
}

void TargetList::resized()
{
    const int w = juce::jmax (getWidth() - 8, 0);
    const int labelWidth = juce::jmin (w, 54);
    // The fixed 103 puts the label 3 px into the fifth 25 px row, so it must change along with
    // rowHeight. In a list 120 px wide the label ends at x 116, and its 5 px border ends the text
    // at 111, in line with the numbers paint draws.
    customLabel.setBounds (w - labelWidth + 4, 103, labelWidth, 19);
}

void TargetList::paint (juce::Graphics& g)
{
    const int w = getWidth();
    // Children count as well, so the CUSTOM row stays highlighted while the mouse is over its
    // label, where mouseMove of the list is not called. Storing the row keeps the next mouseMove
    // comparing with what was drawn.
    const bool mouseOver = isMouseOver (true);
    const auto mouse = getMouseXYRelative();
    hoveredRow = mouseOver ? rowAt (mouse) : -1;

    for (int r = 0; r < rowCount; ++r)
    {
        const bool selected = r == selectedRow;
        const bool hovered = mouseOver && mouse.x >= 0 && mouse.x < w && mouse.y >= r * rowHeight && mouse.y < (r + 1) * rowHeight;

        if (w > 6)
        {
            const auto colour = selected ? juce::Colour (teal).withAlpha (hovered ? 0.28f : 0.22f)
                                         : juce::Colours::white.withAlpha (hovered ? 0.06f : 0.0f);
            g.setColour (colour);
            g.fillRoundedRectangle (3.5f, (float) (r * rowHeight) + 3.5f, (float) w - 7.0f, 18.0f, 1.6f);
        }

        const auto textColour = juce::Colour (selected ? white : (hovered ? light : grey));
        const juce::Rectangle<float> box (9.0f, (float) (r * rowHeight), (float) juce::jmax (w - 18, 0), (float) rowHeight);
        g.setColour (textColour);
        g.setFont (font (10.83f, 1, 0.1f));
        g.drawText (rowNames[r], box, juce::Justification::centredLeft, false);

        // The CUSTOM row's number is drawn by customLabel.
        if (r < customRow)
        {
            g.setFont (font (13.44f, selected ? 2 : 1, 0.02f));
            g.drawText (juce::String (juce::roundToInt (rowLufs[r])), box, juce::Justification::centredRight, false);
        }
    }
}

void TargetList::onTargetChanged (float value)
{
    // The old row tells an arrival at AUDIOBOOK from a repeated callback, so a ceiling picked
    // afterwards is not overruled.
    const int oldRow = selectedRow;
    selectedRow = juce::roundToInt (value);
    customLabel.setColour (juce::Label::textColourId, juce::Colour (selectedRow == customRow ? selectedCustomText : grey));
    repaint();

    // Audiobook rules want 3 dB of true-peak headroom. Not while a preset or a
    // saved state sets its values: the ceiling it carries is the one it leaves behind.
    if (ready && selectedRow == audiobookRow && oldRow != audiobookRow && ceilingIndex != 1 && ! processor.isApplyingPreset()
        && ! processor.isRestoringState())
        ceilingAttachment->setValueAsCompleteGesture (1.0f);
}

void TargetList::onCeilingChanged (float value)
{
    ceilingIndex = juce::roundToInt (value);
}

void TargetList::onCustomChanged (float value)
{
    // Without a notification, since that would run onCustomEdited, which writes the parameter back
    // and selects CUSTOM whenever the number changes from outside.
    customLabel.setText (juce::String (value, 1), juce::dontSendNotification);
}

void TargetList::onCustomEdited()
{
    // The leading number of the text; text without a finite one reads 0.
    const float typed = juce::jlimit (-36.0f, -6.0f, k76::numberFromText (customLabel.getText()));
    customAttachment->setValueAsCompleteGesture (typed);
    // Needed even though onCustomChanged sets the text too: with the parameter already at -36,
    // typing -50 is limited to -36, the value does not change, no callback comes and the label
    // would still show -50.
    customLabel.setText (juce::String (typed, 1), juce::dontSendNotification);
    selectCustom();
}

void TargetList::onCustomActivated()
{
    selectCustom();
}

void TargetList::placeTypedNumber()
{
    // The number being typed stays where the number is shown: right-aligned
    // and vertically centred in the label's text area, not at the editor's
    // default top-left indents. The editor's right border and edge space
    // (3 + 2 px) already match the label's 5 px right border.
    if (auto* editor = customLabel.getCurrentTextEditor())
    {
        const auto border = customLabel.getBorderSize();
        editor->setBorder (juce::BorderSize<int> (border.getTop(), 1, border.getBottom(), juce::jmax (0, border.getRight() - 2)));
        editor->setIndents (4, 0);
        editor->setJustification (juce::Justification::centredRight);
    }
}

void TargetList::selectCustom()
{
    if (selectedRow != customRow)
        targetAttachment->setValueAsCompleteGesture ((float) customRow);
}
} // namespace LoudnessUI
