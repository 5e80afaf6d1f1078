/*
 * Scales the content to the window and keeps the size rules given to the host in step with it.
 * applyZoom sets aspect, limits and window size from the stored zoom, at construction and after
 * each view change. resized then derives the scale from the window's width and stores it for the
 * current view, except while applyZoom runs. In the standalone app the constrainer also turns down
 * size changes made without a mouse button and has the window fitted to the editor afterwards.
 */
#include "editor/VoiceEditor.h"

#include "kit/kast/ZoomMenu.h"
#include "kit/qev/WindowSettings.h"

#include <cmath>
#include <limits>
#include <utility>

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
    constrainer.resizedByDragOnly = p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    constrainer.onSizeKept = [this] { askWindowToFitLater(); };
    setConstrainer (&constrainer);

    // Restored before onViewChanged is assigned, so this neither writes the flag back nor applies
    // a zoom; the applyZoom call at the end serves either view.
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
    // Each view has its own id, so zooming one leaves the other's stored zoom alone.
    return content.viewMode == 1 ? juce::String (settingsId) + " Slim" : juce::String (settingsId);
}

void VoiceEditor::setScale (double s)
{
    s = juce::jlimit (kast::minZoom, kast::maxZoom, s);
    const int w = roundHalfEven (content.getWidth() * s), h = roundHalfEven (content.getHeight() * s);
    // The ratio that gives back exactly w x h depends on both numbers, so it is worked out again
    // for each size.
    if (constrainer.naturalAspect > 0.0)
        constrainer.setFixedAspectRatio (hostAspectFor (w, h));
    setBounds (getX(), getY(), w, h);
}

bool VoiceEditor::ZoomConstrainer::onAspect (int w, int h) const noexcept
{
    if (naturalAspect <= 0.0 || w <= 0 || h <= 0)
        return false;
    // The small excess keeps rounding errors from refusing a size exactly one pixel off. At aspect
    // 1.5, 301 x 200 passes, while 303 x 200 fails: it is 3 off in width and 2 in height.
    constexpr double pixel = 1.0 + 1.0e-9;
    return std::abs (w - h * naturalAspect) <= pixel || std::abs (h - w / naturalAspect) <= pixel;
}

void VoiceEditor::ZoomConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                                const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                                bool isStretchingBottom, bool isStretchingRight)
{
    // With no button held, the previous size is kept and only the proposed position goes through.
    // An empty previous size is let past, or the editor could never get its first one.
    if (resizedByDragOnly && ! previousBounds.isEmpty() && ! juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
    {
        bounds.setSize (previousBounds.getWidth(), previousBounds.getHeight());
        if (onSizeKept)
            onSizeKept();
        return;
    }

    if (onAspect (bounds.getWidth(), bounds.getHeight()))
    {
        // The size limits and the screen still apply; only when they leave
        // the size alone does it pass without the aspect rule.
        auto unchanged = bounds;
        const auto aspect = getFixedAspectRatio();
        // The base class applies whatever fixed ratio is set, so it is put to 0 (none) for this
        // one call and restored straight after.
        setFixedAspectRatio (0.0);
        juce::ComponentBoundsConstrainer::checkBounds (unchanged, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                       isStretchingBottom, isStretchingRight);
        setFixedAspectRatio (aspect);
        if (unchanged.getWidth() == bounds.getWidth() && unchanged.getHeight() == bounds.getHeight())
        {
            // The size is the same, but the base class may have moved the rectangle, and that
            // position is kept.
            bounds = unchanged;
            return;
        }
    }
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft, isStretchingBottom,
                                                   isStretchingRight);
}

double VoiceEditor::hostAspectFor (int w, int h)
{
    if (w <= 0 || h <= 0)
        return 0.0;

    // What a VST3 host's size check makes of w x h with the ratio a: the
    // side that is too long for a is re-derived from the other, in floats,
    // and the result rounded up to whole pixels.
    const auto sizeFor = [w, h] (float a) {
        // For 300 x 200, a = 1.25 makes the width too long and gives 250 x 200; a = 1.6 gives a
        // height of 187.5, rounded up to 300 x 188.
        float width = (float) w, height = (float) h;
        if (width / height > a)
            width = height * a;
        else
            height = width / a;
        return std::make_pair ((int) std::ceil (width), (int) std::ceil (height));
    };
    const auto wanted = std::make_pair (w, h);

    const double exact = (double) w / (double) h;
    if (sizeFor ((float) exact) == wanted)
        return exact;

    // The floats next to w / h, nearest first.
    float below = (float) exact, above = (float) exact;
    // Steps one float up and one down in turn, so the first match is among the closest. If 64
    // steps each way find none, the exact ratio is returned although it does not reproduce w x h.
    for (int step = 0; step < 64; ++step)
    {
        above = std::nextafter (above, std::numeric_limits<float>::max());
        if (sizeFor (above) == wanted)
            return (double) above;
        below = std::nextafter (below, 0.0f);
        if (sizeFor (below) == wanted)
            return (double) below;
    }
    return exact;
}

double VoiceEditor::fitZoomToDisplay (double z, int w, int h, juce::Rectangle<int> displayArea)
{
    if (displayArea.isEmpty())
        return z;

    // Leaves 5 percent of the width and 30 pixels of the height free.
    const double maxW = displayArea.getWidth() * 0.95;
    const double maxH = juce::jmax (0, displayArea.getHeight() - 30);
    // The candidates must stay in falling order, and jmin never raises z: a stored 0.8 that does
    // not fit passes 1.0 and 0.9 unchanged and drops to 0.75.
    for (const double candidate : { 1.0, 0.9, 0.75, 0.5 })
        if (w * z > maxW || h * z > maxH)
            z = juce::jmin (z, candidate);
    return z;
}

void VoiceEditor::applyZoom()
{
    // Tells resized not to store the zoom, so one reduced to fit this display does not replace the
    // user's stored value.
    applyingZoom = true;

    const int w = content.getWidth(), h = content.getHeight();
    const double aspect = h > 0 ? (double) w / (double) h : 0.0;
    constrainer.naturalAspect = aspect > 0.0 ? aspect : 0.0;
    constrainer.setFixedAspectRatio (constrainer.naturalAspect);
    const int minW = juce::jmax (0, roundHalfEven (w * kast::minZoom)), minH = juce::jmax (0, roundHalfEven (h * kast::minZoom));
    constrainer.setSizeLimits (minW, minH, juce::jmax (minW, roundHalfEven (w * kast::maxZoom)), juce::jmax (minH, roundHalfEven (h * kast::maxZoom)));

    double z = qev::WindowSettings::getZoom (zoomSettingsId(), 1.0);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        z = fitZoomToDisplay (z, w, h, display->userArea);

    z = juce::jlimit (kast::minZoom, kast::maxZoom, z);
    const int zoomedW = roundHalfEven (w * z), zoomedH = roundHalfEven (h * z);
    if (constrainer.naturalAspect > 0.0)
        constrainer.setFixedAspectRatio (hostAspectFor (zoomedW, zoomedH));
    setBounds (getX(), getY(), zoomedW, zoomedH);
    // setBounds calls resized only when the size changes. The direct call updates the content's
    // scale even if the new view needs the same window size.
    resized();

    applyingZoom = false;
}

void VoiceEditor::askWindowToFitLater()
{
    // Runs later from the message loop, when the size check that asked for it has returned. The
    // editor may be deleted by then, hence the SafePointer.
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<VoiceEditor> (this)] {
        if (editor == nullptr)
            return;
        auto* window = editor->getParentComponent();
        if (window == nullptr || juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
            return;
        // The window's layout puts the editor in its bottom right corner.
        const int w = editor->getRight(), h = editor->getBottom();
        // Right and bottom include the editor's offset: 600 x 400 placed at (0, 30) needs a window
        // of 600 x 430.
        if (window->getWidth() == w && window->getHeight() == h)
            editor->windowFitAsks = 0;
        else if (editor->windowFitAsks < 5)
        {
            // Stops after 5 requests if the window does not take the size. The count starts again
            // when the window fits or the editor is resized.
            ++editor->windowFitAsks;
            window->setSize (w, h);
        }
    });
}

void VoiceEditor::resized()
{
    windowFitAsks = 0;

    if (content.getWidth() <= 0)
        return;

    const double s = (double) getWidth() / (double) content.getWidth();
    // One factor, taken from the width, serves both directions, so a height rounded by a pixel
    // does not distort the content.
    content.setTransform (juce::AffineTransform::scale ((float) s));

    if (applyingZoom)
        return;

    // Stored in hundredths: a width of 733 over a natural 1100 is kept as 0.67. The fallback of -1
    // below equals no zoom computed here, so a first value gets written.
    const double z = std::nearbyint (s * 100.0) / 100.0;
    if (z != qev::WindowSettings::getZoom (zoomSettingsId(), -1.0))
        qev::WindowSettings::setZoom (zoomSettingsId(), z);
}
