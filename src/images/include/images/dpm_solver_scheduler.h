#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::images {

// The noise schedule of a model folder's scheduler/scheduler_config.json.
struct SchedulerConfig {
    int trainTimesteps = 1000;
    double betaStart = 0.00085;
    double betaEnd = 0.012;
    std::string betaSchedule = "scaled_linear";  // or "linear"
    std::string predictionType = "epsilon";      // or "v_prediction"
    std::string timestepSpacing = "linspace";    // or "leading", "trailing"
    int stepsOffset = 0;                         // used by "leading" spacing only

    // Reads the fields above from the config's JSON text; missing ones keep their defaults. Throws
    // ImagePipelineError(damagedFile) for text that is not a JSON object or names an unknown schedule.
    static SchedulerConfig fromJSON(std::string_view text);
};

// DPM-Solver++ multistep of the second order (midpoint form): the first step and, for short runs,
// the last step are of the first order. Samples are updated in place.
class DpmSolverMultistepScheduler final {
public:
    DpmSolverMultistepScheduler(const SchedulerConfig& config, int stepCount);

    const std::vector<int>& timesteps() const { return timesteps_; }
    double alphaCumulative(int timestep) const { return alphasCumprod_[timestep]; }
    float initialNoiseSigma() const { return 1.0f; }

    // One denoising step: `modelOutput` is the network's prediction for `sample` at timesteps()[index].
    void step(std::span<const float> modelOutput, int index, std::span<float> sample);

private:
    SchedulerConfig config_;
    std::vector<double> alphasCumprod_;
    std::vector<int> timesteps_;
    std::vector<float> previousPrediction_;  // x0 prediction of the step before
};

}  // namespace velmora::images
