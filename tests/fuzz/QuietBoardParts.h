#pragma once

#include "core/boards/BoardDisplay.h"
#include "core/boards/LoopErrorReporter.h"
#include "core/boards/TimeSource.h"
#include "core/sounds/AlarmSound.h"

#include <string>

// Everything a board needs around it, doing nothing: the fuzz targets run boards without threads,
// sound or a page, on the clock reading they set.
class QuietBoardParts final : public vek::BoardDisplay,
                              public vek::AlarmPlayer,
                              public vek::LoopErrorReporter,
                              public vek::TimeSource
{
public:
    void apply(vek::BoardEffects::Batch) override {}
    void playWave(int) override {}
    void reportLoopStartFailure(const std::string&) override {}
    vek::LocalTimeReading now() override { return reading; }

    vek::LocalTimeReading reading;
};
