#include "lm/tokenizer.h"
#include "tokenizer_utf8.h"

namespace velmora::lm {

StreamingDetokenizer::StreamingDetokenizer(const Tokenizer& tokenizer) : tokenizer_(&tokenizer) {}

std::string StreamingDetokenizer::push(TokenId id) {
    pending_ += tokenizer_->tokenBytes(id);
    std::string text;
    pending_.erase(0, utf8::appendValid(pending_, false, text));
    return text;
}

std::string StreamingDetokenizer::flush() {
    std::string text;
    utf8::appendValid(pending_, true, text);
    pending_.clear();
    return text;
}

}  // namespace velmora::lm
