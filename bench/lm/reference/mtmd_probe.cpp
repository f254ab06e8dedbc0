// mtmd-probe: the reference runtime's multimodal path on one image, through its public C API, for
// compare_vision.py beside this file. Not part of the build or CI: compile it by hand against a build of
// the reference runtime outside the repository (REF = its source, BUILD = its build folder):
//   g++ -std=c++17 -O2 bench/lm/reference/mtmd_probe.cpp -o /work/ref/mtmd-probe \
//       -I$REF/include -I$REF/ggml/include -I$REF/tools/mtmd \
//       -L$BUILD/bin -lmtmd -lllama -lggml -lggml-base -Wl,-rpath,$BUILD/bin
// Run:
//   mtmd-probe embed  <model> <projector> <image> <max-image-tokens> <threads> [runs]
//       one JSON object: {tokens, width, encode_ms: [...], values: [...]} (values: tokens x width)
//   mtmd-probe greedy <model> <projector> <image> <max-image-tokens> <threads> <max-tokens> <prompt> [rows.f32]
//       one JSON object: {prompt_tokens, image_rows, output_tokens, margins}; the prompt names the image
//       with the runtime's media marker; image rows stand as -1 in prompt_tokens; margins: per reply
//       token, its logit over the runner-up's. With rows.f32 (little-endian float32, rows x width) the
//       image's rows are those given, not the runtime's own: the text model alone is compared.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "llama.h"
#include "mtmd-helper.h"
#include "mtmd.h"

namespace {

void quiet(ggml_log_level level, const char* text, void*) {
    if (level >= GGML_LOG_LEVEL_ERROR) std::fputs(text, stderr);
}

struct Probe {
    llama_model* model = nullptr;
    llama_context* context = nullptr;
    mtmd_context* vision = nullptr;
    mtmd_bitmap* bitmap = nullptr;
    ~Probe() {
        if (bitmap) mtmd_bitmap_free(bitmap);
        if (vision) mtmd_free(vision);
        if (context) llama_free(context);
        if (model) llama_model_free(model);
    }
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "mtmd-probe: %s\n", what);
    std::exit(1);
}

void open(Probe& p, const char* modelPath, const char* projectorPath, const char* imagePath, int maxImageTokens,
          int threads) {
    llama_backend_init();
    llama_log_set(quiet, nullptr);
    mtmd_helper_log_set(quiet, nullptr);
    llama_model_params mp = llama_model_default_params();
    mp.n_gpu_layers = 0;
    p.model = llama_model_load_from_file(modelPath, mp);
    if (!p.model) fail("the model does not load");
    llama_context_params cp = llama_context_default_params();
    cp.n_ctx = 4096;
    cp.n_batch = cp.n_ubatch = 2048;   // an image's rows in one batch, as non-causal images need
    cp.n_threads = cp.n_threads_batch = threads;
    cp.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_DISABLED;
    // Keys and values in full precision, as ours are, so near-ties in random models break alike.
    cp.type_k = cp.type_v = GGML_TYPE_F32;
    p.context = llama_init_from_model(p.model, cp);
    if (!p.context) fail("no context");
    mtmd_context_params vp = mtmd_context_params_default();
    vp.use_gpu = false;
    vp.print_timings = false;
    vp.n_threads = threads;
    vp.warmup = false;
    vp.flash_attn_type = LLAMA_FLASH_ATTN_TYPE_DISABLED;
    // Our budget bounds the tokens from above and lowers the floor of 70 below it.
    vp.image_max_tokens = maxImageTokens;
    vp.image_min_tokens = maxImageTokens < 70 ? maxImageTokens : 70;
    p.vision = mtmd_init_from_file(projectorPath, p.model, vp);
    if (!p.vision) fail("the projector does not load");
    p.bitmap = mtmd_helper_bitmap_init_from_file(p.vision, imagePath, false, mtmd_helper_init_opt_default()).bitmap;
    if (!p.bitmap) fail("the image does not load");
}

mtmd_input_chunks* tokenize(Probe& p, const std::string& prompt) {
    mtmd_input_chunks* chunks = mtmd_input_chunks_init();
    const mtmd_input_text text{prompt.c_str(), prompt.size(), true, true};
    const mtmd_bitmap* bitmaps[] = {p.bitmap};
    if (mtmd_tokenize(p.vision, chunks, &text, bitmaps, 1) != 0) fail("the prompt does not tokenize");
    return chunks;
}

int embed(Probe& p, int runs) {
    mtmd_input_chunks* chunks = tokenize(p, mtmd_default_marker());
    const mtmd_input_chunk* image = nullptr;
    for (size_t i = 0; i < mtmd_input_chunks_size(chunks); ++i) {
        const mtmd_input_chunk* c = mtmd_input_chunks_get(chunks, i);
        if (mtmd_input_chunk_get_type(c) == MTMD_INPUT_CHUNK_TYPE_IMAGE) image = c;
    }
    if (!image) fail("no image chunk");
    std::printf("{\"encode_ms\": [");
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        if (mtmd_encode_chunk(p.vision, image) != 0) fail("the image does not encode");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s%.1f", r ? ", " : "", ms);
    }
    const size_t tokens = mtmd_input_chunk_get_n_tokens(image);
    const int width = llama_model_n_embd_inp(p.model);
    const float* values = mtmd_get_output_embd(p.vision);
    std::printf("], \"tokens\": %zu, \"width\": %d, \"values\": [", tokens, width);
    for (size_t i = 0; i < tokens * static_cast<size_t>(width); ++i) std::printf("%s%.9g", i ? "," : "", values[i]);
    std::printf("]}\n");
    mtmd_input_chunks_free(chunks);
    return 0;
}

// Runs the chunks with the image's rows read from `rowsPath` in place of the runtime's encoding.
void evalWithRows(Probe& p, mtmd_input_chunks* chunks, const char* rowsPath, llama_pos& past) {
    const size_t count = mtmd_input_chunks_size(chunks);
    for (size_t i = 0; i < count; ++i) {
        const mtmd_input_chunk* c = mtmd_input_chunks_get(chunks, i);
        if (mtmd_input_chunk_get_type(c) == MTMD_INPUT_CHUNK_TYPE_TEXT) {
            if (mtmd_helper_eval_chunk_single(p.vision, p.context, c, past, 0, 2048, i + 1 == count, &past) != 0) {
                fail("a text chunk does not run");
            }
            continue;
        }
        const size_t values = mtmd_input_chunk_get_n_tokens(c) * static_cast<size_t>(llama_model_n_embd_inp(p.model));
        std::vector<float> rows(values);
        FILE* f = std::fopen(rowsPath, "rb");
        if (!f || std::fread(rows.data(), sizeof(float), values, f) != values) fail("the rows file does not fit the image");
        std::fclose(f);
        if (mtmd_helper_decode_image_chunk(p.vision, p.context, c, rows.data(), past, 0, 2048, &past, nullptr, nullptr) != 0) {
            fail("the image's rows do not run");
        }
    }
}

int greedy(Probe& p, int maxTokens, const std::string& prompt, const char* rowsPath) {
    mtmd_input_chunks* chunks = tokenize(p, prompt);
    std::vector<long> promptTokens;
    size_t imageRows = 0;
    for (size_t i = 0; i < mtmd_input_chunks_size(chunks); ++i) {
        const mtmd_input_chunk* c = mtmd_input_chunks_get(chunks, i);
        if (mtmd_input_chunk_get_type(c) == MTMD_INPUT_CHUNK_TYPE_TEXT) {
            size_t n = 0;
            const llama_token* ids = mtmd_input_chunk_get_tokens_text(c, &n);
            promptTokens.insert(promptTokens.end(), ids, ids + n);
        } else {
            imageRows = mtmd_input_chunk_get_n_tokens(c);
            promptTokens.insert(promptTokens.end(), imageRows, -1);
        }
    }
    llama_pos past = 0;
    if (rowsPath) {
        evalWithRows(p, chunks, rowsPath, past);
    } else if (mtmd_helper_eval_chunks(p.vision, p.context, chunks, 0, 0, 2048, true, &past) != 0) {
        fail("the prompt does not run");
    }
    const llama_vocab* vocab = llama_model_get_vocab(p.model);
    const int vocabulary = llama_vocab_n_tokens(vocab);
    std::vector<llama_token> output;
    std::vector<float> margins;   // the best logit over the runner-up's, per reply token
    while (static_cast<int>(output.size()) < maxTokens) {
        const float* logits = llama_get_logits_ith(p.context, -1);
        llama_token best = 0, second = -1;
        for (llama_token t = 1; t < vocabulary; ++t) {
            if (logits[t] > logits[best]) {
                second = best;
                best = t;
            } else if (second < 0 || logits[t] > logits[second]) {
                second = t;
            }
        }
        margins.push_back(logits[best] - logits[second]);
        if (llama_vocab_is_eog(vocab, best)) break;
        output.push_back(best);
        llama_batch batch = llama_batch_get_one(&output.back(), 1);
        if (llama_decode(p.context, batch) != 0) fail("a token does not run");
    }
    std::printf("{\"prompt_tokens\": [");
    for (size_t i = 0; i < promptTokens.size(); ++i) std::printf("%s%ld", i ? ", " : "", promptTokens[i]);
    std::printf("], \"image_rows\": %zu, \"output_tokens\": [", imageRows);
    for (size_t i = 0; i < output.size(); ++i) std::printf("%s%d", i ? ", " : "", output[i]);
    std::printf("], \"margins\": [");
    for (size_t i = 0; i < margins.size(); ++i) std::printf("%s%.6g", i ? ", " : "", margins[i]);
    std::printf("]}\n");
    mtmd_input_chunks_free(chunks);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "embed" && (argc == 7 || argc == 8)) || (mode == "greedy" && (argc == 9 || argc == 10)))) {
        std::fprintf(stderr,
                     "usage: mtmd-probe embed <model> <projector> <image> <max-image-tokens> <threads> [runs]\n"
                     "       mtmd-probe greedy <model> <projector> <image> <max-image-tokens> <threads> <max-tokens> <prompt> "
                     "[rows.f32]\n");
        return 2;
    }
    Probe p;
    open(p, argv[2], argv[3], argv[4], std::atoi(argv[5]), std::atoi(argv[6]));
    if (mode == "embed") return embed(p, argc == 8 ? std::atoi(argv[7]) : 1);
    return greedy(p, std::atoi(argv[7]), argv[8], argc == 10 ? argv[9] : nullptr);
}
