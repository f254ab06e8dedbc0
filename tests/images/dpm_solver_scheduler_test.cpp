#include <cmath>

#include <gtest/gtest.h>

#include "images/dpm_solver_scheduler.h"
#include "images/image_pipeline_error.h"

namespace velmora::images {
namespace {

constexpr const char* kStableDiffusionConfig =
    R"({"_class_name":"PNDMScheduler","beta_end":0.012,"beta_schedule":"scaled_linear","beta_start":0.00085,)"
    R"("num_train_timesteps":1000,"set_alpha_to_one":false,"skip_prk_steps":true,"steps_offset":1,"clip_sample":false})";

TEST(DpmSolverScheduler, TimestepsOfEachSpacing) {
    auto config = SchedulerConfig::fromJSON(kStableDiffusionConfig);
    EXPECT_EQ(DpmSolverMultistepScheduler(config, 24).timesteps(),
              (std::vector<int>{999, 957, 916, 874, 832, 791, 749, 708, 666, 624, 583, 541,
                                500, 458, 416, 375, 333, 291, 250, 208, 166, 125, 83, 42}));
    config.timestepSpacing = "trailing";
    EXPECT_EQ(DpmSolverMultistepScheduler(config, 24).timesteps(),
              (std::vector<int>{999, 957, 916, 874, 832, 791, 749, 707, 666, 624, 582, 541,
                                499, 457, 416, 374, 332, 291, 249, 207, 166, 124, 82, 41}));
    config.timestepSpacing = "leading";
    const auto leading = DpmSolverMultistepScheduler(config, 24).timesteps();
    EXPECT_EQ(leading.front(), 944);
    EXPECT_EQ(leading.back(), 1);
    // The scaled-linear schedule's cumulative products.
    const DpmSolverMultistepScheduler scheduler(config, 24);
    EXPECT_NEAR(scheduler.alphaCumulative(0), 0.99915, 1e-12);
    EXPECT_NEAR(scheduler.alphaCumulative(500), 0.2763326838229746, 1e-12);
    EXPECT_NEAR(scheduler.alphaCumulative(999), 0.004660098513077236, 1e-12);
}

// When the network predicts the true noise of x = alpha*x0 + sigma*eps, every step must land
// exactly on the next point of the same trajectory, whichever order the step uses.
TEST(DpmSolverScheduler, ExactNoiseFollowsTheTrajectory) {
    for (const int steps : {3, 20}) {
        DpmSolverMultistepScheduler scheduler(SchedulerConfig::fromJSON(kStableDiffusionConfig), steps);
        const std::vector<double> x0{0.5, -1.25, 2.0}, eps{1.0, 0.3, -0.7};
        const auto at = [&](int t, std::size_t i) {
            return std::sqrt(scheduler.alphaCumulative(t)) * x0[i] + std::sqrt(1 - scheduler.alphaCumulative(t)) * eps[i];
        };
        std::vector<float> sample(3), output(eps.begin(), eps.end());
        for (std::size_t i = 0; i < 3; ++i) sample[i] = float(at(scheduler.timesteps()[0], i));
        for (int k = 0; k < steps; ++k) {
            scheduler.step(output, k, sample);
            const int next = k + 1 < steps ? scheduler.timesteps()[k + 1] : 0;
            for (std::size_t i = 0; i < 3; ++i) ASSERT_NEAR(sample[i], at(next, i), 2e-4) << steps << " " << k;
        }
    }
}

// The first and second order updates of DPM-Solver++ written out in double precision.
TEST(DpmSolverScheduler, UpdatesMatchTheSecondOrderFormula) {
    auto config = SchedulerConfig::fromJSON(kStableDiffusionConfig);
    DpmSolverMultistepScheduler scheduler(config, 4);
    const auto& ts = scheduler.timesteps();
    const auto alpha = [&](int t) { return std::sqrt(scheduler.alphaCumulative(t)); };
    const auto sigma = [&](int t) { return std::sqrt(1 - scheduler.alphaCumulative(t)); };
    const auto lambda = [&](int t) { return std::log(alpha(t)) - std::log(sigma(t)); };
    double x = 1.3, previousX0 = 0;
    std::vector<float> sample{float(x)};
    for (int k = 0; k < 4; ++k) {
        const double eps = 0.4 - 0.3 * k;
        const int s = ts[k], t = k + 1 < 4 ? ts[k + 1] : 0;
        const double x0 = (x - sigma(s) * eps) / alpha(s);
        const double h = lambda(t) - lambda(s);
        double next = sigma(t) / sigma(s) * x - alpha(t) * (std::exp(-h) - 1) * x0;
        if (k == 1 || k == 2) {
            const double r0 = (lambda(s) - lambda(ts[k - 1])) / h;
            next -= 0.5 * alpha(t) * (std::exp(-h) - 1) * (x0 - previousX0) / r0;
        }
        const std::vector<float> output{float(eps)};
        scheduler.step(output, k, sample);
        EXPECT_NEAR(sample[0], next, 1e-4 * std::max(1.0, std::abs(next))) << k;
        x = sample[0];
        previousX0 = x0;
    }
}

TEST(DpmSolverScheduler, BadConfigurationsAreRefused) {
    for (const char* text : {"not json", "[]", R"({"beta_schedule":"squaredcos_cap_v2"})",
                             R"({"prediction_type":"sample"})", R"({"num_train_timesteps":"many"})",
                             R"({"timestep_spacing":"odd"})"})
        EXPECT_THROW(SchedulerConfig::fromJSON(text), ImagePipelineError) << text;
    EXPECT_THROW(DpmSolverMultistepScheduler(SchedulerConfig{}, 0), ImagePipelineError);
}

}  // namespace
}  // namespace velmora::images
