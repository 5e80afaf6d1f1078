// Meter values: what the audio thread publishes per chunk and the
// editors' snapshots of them, and the Stage View's feed switch.
#include "engine/Tessara.h"

// Carries meter values out of the audio processing through atomics in two separate sets, one for
// the meters and one for the Stage View. Publishing a chunk raises the held maxima, and a read
// takes each maximum and puts it back to zero, so a reading covers the time since the previous
// one. Because reading empties a set, each set suits a single reader. The limiter level and the
// clarify bands are latest values instead, and reading leaves them in place.
Tessara::MeterReadings Tessara::readMeterReadings()
{
    MeterReadings r;
    for (int ch = 0; ch < 2; ++ch)
    {
        // A single exchange reads and clears, so a peak raised between two separate steps cannot
        // be lost.
        r.inputPeak[ch] = inputPeakOut[ch].exchange (0.0f);
        r.inputStagePeak[ch] = inputStagePeakOut[ch].exchange (0.0f);
        r.outputPeak[ch] = outputPeakOut[ch].exchange (0.0f);
    }
    for (int s = 0; s < k76::stages::numMovable; ++s)
        r.stageReduction[s] = stageReductionOut[s].exchange (0.0f);
    r.clarifyReduction = clarifyReductionOut.exchange (0.0f);

    r.limiterLevel = limiterLevelOut.load();
    // Assigns only the Readings base part of r; the fields filled above keep their values.
    static_cast<k76::LoudnessSection::Readings&> (r) = loudness.read();
    r.ceilingDbtp = ceilingDb();
    return r;
}

Tessara::StageViewReadings Tessara::readCaptureSnapshot()
{
    StageViewReadings r;
    for (int s = 0; s < k76::stages::numMovable; ++s)
        r.stageReduction[s] = viewStageReduction[s].exchange (0.0f);
    r.inputPeak = viewInputPeak.exchange (0.0f);
    r.outputPeak = viewOutputPeak.exchange (0.0f);
    for (int b = 0; b < 4; ++b)
        r.clarifyBands[b] = viewClarifyBands[b].load();
    return r;
}

// The meter set is raised on every call, the view set only while feedOn is true.
void Tessara::publishChunkMeters (const ChunkMeters& chunk, bool feedOn) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        raiseMax (inputPeakOut[ch], chunk.inputPeak[ch]);
        raiseMax (inputStagePeakOut[ch], chunk.inputStagePeak[ch]);
        raiseMax (outputPeakOut[ch], chunk.outputPeak[ch]);
    }
    for (int s = 0; s < k76::stages::numMovable; ++s)
        raiseMax (stageReductionOut[s], chunk.stageMax[s]);
    raiseMax (clarifyReductionOut, chunk.clarify.reduction);

    if (feedOn)
    {
        for (int s = 0; s < k76::stages::numMovable; ++s)
            raiseMax (viewStageReduction[s], chunk.stageMax[s]);
        // Bands fall to 0 when clarify did not run, rather than holding an old cut.
        for (int b = 0; b < 4; ++b)
            viewClarifyBands[b].store (chunk.clarify.ran ? chunk.clarify.bands[b] : 0.0f);
        // One value for both channels: peaks of 0.2 and 0.5 publish 0.5.
        raiseMax (viewInputPeak, std::max (chunk.inputPeak[0], chunk.inputPeak[1]));
        raiseMax (viewOutputPeak, std::max (chunk.outputPeak[0], chunk.outputPeak[1]));
    }
}

void Tessara::publishLatestValues() noexcept
{
    limiterLevelOut.store (limiter.getLevelAboveThreshold());
    loudness.publish();
}

//==============================================================================
void Tessara::setGraphFeed (bool on) noexcept
{
    if (on)
    {
        graphInputTap.drain();
        graphOutputTap.drain();

        // Maxima left from an earlier Stage View are not shown to the next one.
        for (auto& v : viewStageReduction)
            v.exchange (0.0f);
        viewInputPeak.exchange (0.0f);
        viewOutputPeak.exchange (0.0f);
    }
    // Stored last, so draining and clearing are done before the feed reads as on.
    graphFeedOn.store (on);
}
