#include "ui/linux_wording.h"

#include <QHash>

namespace velmora::ui {

const std::vector<std::pair<QString, QString>>& linuxWordingTable() {
    static const std::vector<std::pair<QString, QString>> table{
        // The shell, the signed-out window and the chat screen.
        {"Runs on this Mac", "Runs on this computer"},
        {"Private on this Mac", "Private on this computer"},
        {"Velmora context, local chats, model files, and continuity in one Mac room.",
         "Velmora context, local chats, model files, and continuity in one room on this computer."},
        {"Chats, vaults, and model files stay on this Mac", "Chats, vaults, and model files stay on this computer"},
        {"Mac runtime", "Local runtime"},
        {"Desktop shell is ready; local inference waits on a Mac LiteRT backend",
         "Desktop shell is ready; local inference runs GGUF models on this computer's CPU"},
        {"Tolva is your remote, synced Velmora conversation. It uses cloud Velmora continuity; local-only vault sources "
         "and private chat turns stay on this Mac.",
         "Tolva is your remote, synced Velmora conversation. It uses cloud Velmora continuity; local-only vault sources "
         "and private chat turns stay on this computer."},
        {"Ask privately on this Mac\u2026", "Ask privately on this computer\u2026"},
        {"Mac runtime needed", "Local runtime needed"},
        {"Mac test option", "Desktop test option"},
        // The model status the page shows.
        {"The local model is installed and the native runtime bridge is available. This model is still experimental "
         "on this Mac.",
         "The local model is installed and the runtime is available. This model is still experimental on this "
         "computer."},
        // Models page.
        {"Checks newer public LiteRT-LM files against this Mac's RAM and free storage. Results download here with one tap.",
         "Checks newer public GGUF files against this computer's RAM and free storage. Results download here with one tap."},
        {"Mac note: Velmora Local uses its bundled LiteRT backend. Web-only and phone-chip-specific files are filtered so "
         "they are not mistaken for Mac downloads.",
         "Note: Velmora Local runs GGUF files with its own runtime on the CPU. Web-only and phone-chip-specific files are "
         "filtered so they are not mistaken for downloads for this computer."},
        {"Public LiteRT-LM • ", "Public GGUF • "},
        {"Download one image model, then ask Tolva to make images in chat. Prompts, PNGs, and the local image index stay "
         "inside this Mac workspace.",
         "Download one image model, then ask Tolva to make images in chat. Prompts, PNGs, and the local image index stay "
         "inside this computer's workspace."},
        {"Core ML", "CPU pipeline"},
        {"On this Mac", "On this computer"},
        {"This is the local ceiling for this Mac and model.", "This is the local ceiling for this computer and model."},
        {"This is the local reply ceiling for this Mac and model.",
         "This is the local reply ceiling for this computer and model."},
        {"These are the raw LiteRT-LM knobs. Only touch them if you already know why you want to.",
         "These are the raw runtime knobs. Only touch them if you already know why you want to."},
        {"Best first choice. Try the faster path first, then fall back if LiteRT-LM needs it.",
         "Best first choice. The runtime picks its path, which on this computer is the CPU."},
        {"Use the safer CPU path from the start. Slower, but often the easiest way to get a model running on a tighter "
         "phone.",
         "Use the safer CPU path from the start. Slower, but often the easiest way to get a model running on a tighter "
         "machine."},
        {"Mac test", "Desktop test"},
        {"Not on iPhone", "Not on this computer"},
        {"Open System Settings > General > Storage. Delete unused apps or big files, come back, then tap Refresh.",
         "Open your desktop's settings or disk usage tool. Delete unused apps or big files, come back, then tap Refresh."},
        {"Create or sign into Hugging Face, then approve the Gemma repo in Safari.",
         "Create or sign into Hugging Face, then approve the Gemma repo in your browser."},
        {"Your token is stored in Keychain on this device and only used for gated model downloads. Keep the app open "
         "during downloads.",
         "Your token is stored in your system keyring on this device and only used for gated model downloads. Keep the "
         "app open during downloads."},
        {"A warm little Tolva desktop companion in soft morning light, translucent app widget feel, polished macOS "
         "product render",
         "A warm little Tolva desktop companion in soft morning light, translucent app widget feel, polished desktop "
         "product render"},
    };
    return table;
}

QString linuxWording(const QString& sentence) {
    static const QHash<QString, QString> lookup = [] {
        QHash<QString, QString> map;
        for (const auto& [from, to] : linuxWordingTable()) map.insert(from, to);
        return map;
    }();
    return lookup.value(sentence, sentence);
}

}  // namespace velmora::ui
