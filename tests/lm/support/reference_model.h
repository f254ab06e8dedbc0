#pragma once
#include <vector>

#include "support/tiny_model.h"

namespace velmora::lm::test {

// A plain double-precision forward pass of a tiny model, written from the families' definitions and
// independent of the runtime's code. Keeps its own key/value history.
class ReferenceModel {
public:
    // contextTokens decides phi3's long or short rope factors, as for the runtime.
    explicit ReferenceModel(const TinyModel& model, std::size_t contextTokens = 64);
    std::vector<double> forward(int token);

private:
    using Vec = std::vector<double>;
    Vec weights(const std::string& name) const;
    bool has(const std::string& name) const { return model_.values.count(name) != 0; }
    Vec matVec(const std::string& name, const Vec& x, std::size_t rowOffset, std::size_t rows) const;
    Vec rmsNorm(const Vec& x, const std::string& weight) const;
    void rope(double* head, std::size_t position, bool local) const;

    // Gemma 4, Gemma 3n and LFM2 (reference_model_families.cpp).
    std::vector<double> forwardNewFamily(int token);
    Vec attend(std::size_t layer, const Vec& h, std::size_t position);
    Vec convolve(std::size_t layer, const Vec& h, std::size_t position);
    Vec feedForward(std::size_t layer, const Vec& h) const;
    Vec perLayerBranch(std::size_t layer, const Vec& input) const;
    void newFamilyRope(double* head, std::size_t dims, std::size_t position, bool local) const;
    std::vector<Vec> perLayerInputs_;   // this token's input of every layer

    const TinyModel& model_;
    const TinyModelSpec& s_;
    std::size_t contextTokens_;
    // [layer][position]; keys and values at half precision, as the runtime's cache keeps them (a
    // convolution's rows in keys_ stay as they are).
    std::vector<std::vector<Vec>> keys_, values_;
    static Vec halfPrecision(Vec x);
};

}  // namespace velmora::lm::test
