#include "editor/VoiceEditor.h"

#include "kit/qev/WindowSettings.h"

#include <cmath>

namespace
{
// Nearest integer, ties to even.
int roundHalfEven (double v) { return (int) std::nearbyint (v); }
} // namespace

VoiceEditor::VoiceEditor (Tessara& p)
    : juce::AudioProcessorEditor (p),
      content (p)
{
    addAndMakeVisible (content);

    content.getScale = [this] { return (double) getWidth() / (double) content.getWidth(); };
    content.setScale = [this] (double s) { setScale (s); };

    // No resize corner of our own; the host resizes through the constrainer.
    setResizable (false, false);
    setConstrainer (&constrainer);

    if (qev::WindowSettings::getFlag (settingsId, "slimView", false))
        content.setViewMode (1);

    content.onViewChanged = [this] {
        qev::WindowSettings::setFlag (settingsId, "slimView", content.viewMode == 1);
        applyZoom();
    };

    applyZoom();
}

VoiceEditor::~VoiceEditor() = default;

juce::String VoiceEditor::zoomSettingsId() const
{
    return content.viewMode == 1 ? juce::String (settingsId) + " Slim" : juce::String (settingsId);
}

void VoiceEditor::setScale (double s)
{
    s = juce::jlimit (0.5, 2.0, s);
    setBounds (getX(), getY(), roundHalfEven (content.getWidth() * s), roundHalfEven (content.getHeight() * s));
}

double VoiceEditor::fitZoomToDisplay (double z, int w, int h, juce::Rectangle<int> displayArea)
{
    if (displayArea.isEmpty())
        return z;

    const double maxW = displayArea.getWidth() * 0.95;
    const double maxH = juce::jmax (0, displayArea.getHeight() - 30);
    for (const double candidate : { 1.0, 0.9, 0.75, 0.5 })
        if (w * z > maxW || h * z > maxH)
            z = juce::jmin (z, candidate);
    return z;
}

void VoiceEditor::applyZoom()
{
    applyingZoom = true;

    const int w = content.getWidth(), h = content.getHeight();
    const double aspect = h > 0 ? (double) w / (double) h : 0.0;
    constrainer.setFixedAspectRatio (aspect > 0.0 ? aspect : 0.0);
    const int minW = juce::jmax (0, roundHalfEven (w * 0.5)), minH = juce::jmax (0, roundHalfEven (h * 0.5));
    constrainer.setSizeLimits (minW, minH, juce::jmax (minW, roundHalfEven (w * 2.0)), juce::jmax (minH, roundHalfEven (h * 2.0)));

    double z = qev::WindowSettings::getZoom (zoomSettingsId(), 1.0);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        z = fitZoomToDisplay (z, w, h, display->userArea);

    z = juce::jlimit (0.5, 2.0, z);
    setBounds (getX(), getY(), roundHalfEven (w * z), roundHalfEven (h * z));
    resized();

    applyingZoom = false;
}

void VoiceEditor::resized()
{
    if (content.getWidth() <= 0)
        return;

    const double s = (double) getWidth() / (double) content.getWidth();
    content.setTransform (juce::AffineTransform::scale ((float) s));

    if (applyingZoom)
        return;

    const double z = std::nearbyint (s * 100.0) / 100.0;
    if (z != qev::WindowSettings::getZoom (zoomSettingsId(), -1.0))
        qev::WindowSettings::setZoom (zoomSettingsId(), z);
}
