#include "inference_service/service_program.h"
#include "lm/error.h"

int main(int argc, char** argv) {
    return velmora::inference_service::runServiceProgram(argc, argv, [](auto) -> std::shared_ptr<velmora::inference_service::RuntimeBridge> {
        throw velmora::lm::LmError(velmora::lm::ErrorFamily::engine, velmora::lm::ErrorKind::unsupported, "no runtime");
    });
}
