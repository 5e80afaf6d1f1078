#include "stage_editor/PartEditor.h"

#include "kit/kast/ZoomMenu.h"
#include "kit/qev/WindowSettings.h"

#include <cmath>

namespace
{
// Nearest integer, ties to even.
int roundHalfEven (double v) { return (int) std::nearbyint (v); }
} // namespace

PartEditor::PartEditor (Tessara& p, const k76::PartSettings& settings)
    : juce::AudioProcessorEditor (p),
      settingsId (p.getName()),
      content (p, settings)
{
    addAndMakeVisible (content);
    content.getScale = [this] { return getScale(); };
    content.setScale = [this] (double s) { setScale (s); };

    setResizable (false, false);
    setScale (qev::WindowSettings::getZoom (settingsId, 1.0));
}

PartEditor::~PartEditor() = default;

double PartEditor::getScale() const
{
    return (double) getWidth() / (double) content.getNaturalWidth();
}

void PartEditor::setScale (double scale)
{
    // A stored value that is no number opens at the natural size.
    const double s = std::isfinite (scale) ? juce::jlimit (kast::minZoom, kast::maxZoom, scale) : 1.0;
    setBounds (getX(), getY(), roundHalfEven (content.getNaturalWidth() * s), roundHalfEven (content.getNaturalHeight() * s));
}

void PartEditor::resized()
{
    // Nothing to draw or remember before the window has a size.
    if (getWidth() <= 0)
        return;

    const double s = getScale();
    content.setTransform (juce::AffineTransform::scale ((float) s));
    content.setBounds (0, 0, content.getNaturalWidth(), content.getNaturalHeight());

    // Every size is remembered, including the first one.
    qev::WindowSettings::setZoom (settingsId, roundHalfEven (s * 100.0) / 100.0);
}
