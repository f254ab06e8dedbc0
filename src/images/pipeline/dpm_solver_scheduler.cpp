#include "images/dpm_solver_scheduler.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "images/image_pipeline_error.h"
#include "model_json.h"

namespace velmora::images {
namespace {

[[noreturn]] void badConfig(const std::string& why) { throwDamaged("scheduler/scheduler_config.json", why); }

struct Point {
    double alpha, sigma, lambda;
};

}  // namespace

SchedulerConfig SchedulerConfig::fromJSON(std::string_view text) {
    const auto json = parseModelJSON(text, "scheduler/scheduler_config.json");
    SchedulerConfig config;
    try {
        config.trainTimesteps = json.value("num_train_timesteps", config.trainTimesteps);
        config.betaStart = json.value("beta_start", config.betaStart);
        config.betaEnd = json.value("beta_end", config.betaEnd);
        config.betaSchedule = json.value("beta_schedule", config.betaSchedule);
        config.predictionType = json.value("prediction_type", config.predictionType);
        config.timestepSpacing = json.value("timestep_spacing", config.timestepSpacing);
        config.stepsOffset = json.value("steps_offset", config.stepsOffset);
    } catch (const nlohmann::json::exception&) {
        badConfig("a value has the wrong type");
    }
    if (config.trainTimesteps < 2 || config.trainTimesteps > 100000) badConfig("num_train_timesteps is out of range");
    if (config.betaSchedule != "scaled_linear" && config.betaSchedule != "linear")
        badConfig("the beta schedule " + config.betaSchedule + " is not supported");
    if (config.predictionType != "epsilon" && config.predictionType != "v_prediction")
        badConfig("the prediction type " + config.predictionType + " is not supported");
    if (config.timestepSpacing != "linspace" && config.timestepSpacing != "leading" &&
        config.timestepSpacing != "trailing")
        badConfig("the timestep spacing " + config.timestepSpacing + " is not supported");
    if (!(config.betaStart > 0 && config.betaEnd > 0 && config.betaStart < 1 && config.betaEnd < 1))
        badConfig("the betas are out of range");
    return config;
}

DpmSolverMultistepScheduler::DpmSolverMultistepScheduler(const SchedulerConfig& config, int stepCount)
    : config_(config) {
    const int n = config.trainTimesteps;
    if (stepCount < 1 || stepCount > n)
        throw ImagePipelineError(ImagePipelineError::Kind::invalidRequest,
                                 "The step count must be between 1 and " + std::to_string(n) + ".");
    alphasCumprod_.resize(n);
    double product = 1;
    for (int i = 0; i < n; ++i) {
        const double f = double(i) / (n - 1);
        double beta;
        if (config.betaSchedule == "scaled_linear") {
            const double root = std::sqrt(config.betaStart) + f * (std::sqrt(config.betaEnd) - std::sqrt(config.betaStart));
            beta = root * root;
        } else {
            beta = config.betaStart + f * (config.betaEnd - config.betaStart);
        }
        product *= 1 - beta;
        alphasCumprod_[i] = product;
    }
    for (int i = 0; i < stepCount; ++i) {
        int t;
        if (config.timestepSpacing == "leading") {
            t = i * (n / stepCount) + config.stepsOffset;
        } else if (config.timestepSpacing == "trailing") {
            t = static_cast<int>(std::nearbyint(n - double(i) * n / stepCount)) - 1;
        } else {
            t = static_cast<int>(std::nearbyint(double(i + 1) * (n - 1) / stepCount));
        }
        // Halves round to even, as the published schedules do.
        timesteps_.push_back(std::min(std::max(t, 0), n - 1));
    }
    if (config.timestepSpacing != "trailing") std::reverse(timesteps_.begin(), timesteps_.end());
}

void DpmSolverMultistepScheduler::step(std::span<const float> modelOutput, int index, std::span<float> sample) {
    const auto point = [&](int t) {
        const double a = std::sqrt(alphasCumprod_[t]), s = std::sqrt(1 - alphasCumprod_[t]);
        return Point{a, s, std::log(a) - std::log(s)};
    };
    const int count = static_cast<int>(timesteps_.size());
    const Point s0 = point(timesteps_[index]);
    const Point t = point(index + 1 < count ? timesteps_[index + 1] : 0);

    // The data prediction x0 from the network's output.
    std::vector<float> prediction(sample.size());
    const bool velocity = config_.predictionType == "v_prediction";
    for (std::size_t i = 0; i < sample.size(); ++i)
        prediction[i] = velocity ? float(s0.alpha * sample[i] - s0.sigma * modelOutput[i])
                                 : float((sample[i] - s0.sigma * modelOutput[i]) / s0.alpha);

    const double h = t.lambda - s0.lambda;
    const double ratio = t.sigma / s0.sigma, decay = t.alpha * std::expm1(-h);
    const bool lowerOrderFinal = index == count - 1 && count < 15;
    if (index == 0 || lowerOrderFinal || previousPrediction_.size() != sample.size()) {
        for (std::size_t i = 0; i < sample.size(); ++i) sample[i] = float(ratio * sample[i] - decay * prediction[i]);
    } else {
        const Point s1 = point(timesteps_[index - 1]);
        const double r0 = (s0.lambda - s1.lambda) / h;
        for (std::size_t i = 0; i < sample.size(); ++i) {
            const double d0 = prediction[i], d1 = (prediction[i] - previousPrediction_[i]) / r0;
            sample[i] = float(ratio * sample[i] - decay * d0 - 0.5 * decay * d1);
        }
    }
    previousPrediction_ = std::move(prediction);
}

}  // namespace velmora::images
