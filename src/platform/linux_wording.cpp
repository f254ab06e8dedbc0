#include "platform/linux_wording.h"

#include <array>
#include <unordered_map>

namespace velmora::platform {
namespace {

constexpr std::array kTable = std::to_array<LinuxWordingEntry>({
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
    {"Tolva runs locally on this Mac, keeps your vault nearby, and adapts its stance automatically from the "
     "conversation.",
     "Tolva runs locally on this computer, keeps your vault nearby, and adapts its stance automatically from the "
     "conversation."},
    {"Ask privately on this Mac\u2026", "Ask privately on this computer\u2026"},
    {"Mac runtime needed", "Local runtime needed"},
    {"Mac test option", "Desktop test option"},
    {"{} installed, Mac runtime needed", "{} installed, local runtime needed"},
    {"{} is selected, but it does not run cleanly on this Mac yet.",
     "{} is selected, but it does not run cleanly on this computer yet."},
    {"Open Models to download a local model for replies on this Mac.",
     "Open Models to download a local model for replies on this computer."},
    {"{} is installed, but this build is still missing the linked LiteRT-LM runtime.",
     "{} is installed, but this build is still missing the local runtime."},
    {"{} local runtime is ready in experimental mode on this Mac.",
     "{} local runtime is ready in experimental mode on this computer."},
    {"{} is installed, but Private Tolva needs the Mac local runtime before it can answer without sending chat "
     "upstream. Remote Tolva is still available.",
     "{} is installed, but Private Tolva needs the local runtime on this computer before it can answer without "
     "sending chat upstream. Remote Tolva is still available."},
    {"Private Tolva can see {} installed, but this Mac app still needs a local runtime before it can answer "
     "privately. This chat stays off the Velmora solo thread; local vault context can still shape the workspace.",
     "Private Tolva can see {} installed, but this app still needs a local runtime before it can answer privately. "
     "This chat stays off the Velmora solo thread; local vault context can still shape the workspace."},
    {"Tolva's on-device brain is temporarily unavailable. Your private turn stayed on this Mac and was not sent to "
     "Velmora.",
     "Tolva's on-device brain is temporarily unavailable. Your private turn stayed on this computer and was not sent "
     "to Velmora."},
    {"Imported ChatGPT context is used as a local supporting signal inside Private Tolva. Raw private imports stay on "
     "this Mac.",
     "Imported ChatGPT context is used as a local supporting signal inside Private Tolva. Raw private imports stay on "
     "this computer."},
    {"Private thread turns stay on this Mac; Velmora context is used locally and this chat is not written to the "
     "solo thread.",
     "Private thread turns stay on this computer; Velmora context is used locally and this chat is not written to "
     "the solo thread."},
    {"I can make that locally once an image model is installed. Open Models and download {}. After that, ask me the "
     "same thing and I will save the image only inside this Mac workspace.",
     "I can make that locally once an image model is installed. Open Models and download {}. After that, ask me the "
     "same thing and I will save the image only inside this computer's workspace."},
    // The local model's status and the runtime.
    {"{} installed, but not available on this Mac", "{} installed, but not available on this computer"},
    {"{} not available on this Mac", "{} not available on this computer"},
    {"{} is stored locally. The model asset is ready, but the linked `LiteRTLMC.xcframework` runtime is still "
     "missing from this build.",
     "{} is stored locally. The model asset is ready, but the local runtime is still missing from this build."},
    {"The local model is installed and the native runtime bridge is available. This model is still experimental "
     "on this Mac.",
     "The local model is installed and the runtime is available. This model is still experimental on this "
     "computer."},
    {"Mac CPU", "CPU"},
    {"Mac GPU", "GPU"},
    // Models page.
    {"Checks newer public LiteRT-LM files against this Mac's RAM and free storage. Results download here with one "
     "tap.",
     "Checks newer public GGUF files against this computer's RAM and free storage. Results download here with one "
     "click."},
    {"Mac note: Velmora Local uses its bundled LiteRT backend. Web-only and phone-chip-specific files are filtered so "
     "they are not mistaken for Mac downloads.",
     "Note: Velmora Local runs GGUF files with its own runtime on the CPU. Web-only and phone-chip-specific files are "
     "filtered so they are not mistaken for downloads for this computer."},
    {"Public LiteRT-LM \u2022 ", "Public GGUF \u2022 "},
    {"Checking public LiteRT-LM files against {}\u2026", "Checking public GGUF files against {}\u2026"},
    {"Checks public LiteRT-LM files against {}.", "Checks public GGUF files against {}."},
    {"No new general-chat LiteRT-LM files appeared beyond the current catalog right now. Specialized action, "
     "embedding, web, and phone-chip builds are intentionally filtered out.",
     "No new general-chat GGUF files appeared beyond the current catalog right now. Specialized action, embedding, "
     "web, and phone-chip builds are intentionally filtered out."},
    {"Download one image model, then ask Tolva to make images in chat. Prompts, PNGs, and the local image index stay "
     "inside this Mac workspace.",
     "Download one image model, then ask Tolva to make images in chat. Prompts, PNGs, and the local image index stay "
     "inside this computer's workspace."},
    {"Core ML", "CPU pipeline"},
    // The image models' names: the pipeline here reads the same models as diffusers folders.
    {"SD 2.1 Core ML", "SD 2.1"},
    {"SD 2.0 Core ML", "SD 2.0"},
    {"SD 1.5 Core ML", "SD 1.5"},
    // The life context card: its sources are files of this computer, not stores behind system
    // permission panes, and mail comes from local mail folders.
    {"Only on this Mac", "Only on this computer"},
    {"Messages and Web Rhythm use Full Disk Access, but connect separately. Calendar, Reminders, Contacts, Photos, "
     "and Mail each use their own macOS permission. Activity Rhythm never reads your screen or keyboard.",
     "Messages and Web Rhythm read files in your home folder, but connect separately. Calendar, Reminders, Contacts, "
     "Photos, and Mail each read their own local files. Activity Rhythm never reads your screen or keyboard."},
    {"Blocked in Settings", "Blocked by file permissions"},
    {"Names and interaction counts from Apple Mail\u2014never addresses, subjects, bodies, attachments, or message "
     "IDs.",
     "Names and interaction counts from your local mail folders\u2014never addresses, subjects, bodies, "
     "attachments, or message IDs."},
    {"macOS lists an app here only after its native Contacts prompt. If Velmora Local is missing, reset only its "
     "stale Contacts decision, reopen the app, then choose Connect.",
     "Velmora Local could not read your contact files (.vcf). Make them readable for your user account, then "
     "choose Connect."},
    {"If Velmora Local is missing from Photos settings, reset only its stale Photos decision, reopen the app, then "
     "choose Connect.",
     "Velmora Local could not open your Pictures folder. Make it readable for your user account, then choose "
     "Connect."},
    {"Allow Velmora Local to automate Mail in Privacy & Security. Tolva reads correspondence metadata "
     "only\u2014never message content.",
     "Make your local mail folders (Maildir or mbox) readable for your user account. Tolva reads correspondence "
     "metadata only\u2014never message content."},
    {"Open Full Disk Access. If Velmora Local is missing, choose + and select the installed app from Applications. "
     "Tolva retains domain-level rhythm only.",
     "Make your browsers' profile folders readable for your user account, then choose Connect. Tolva retains "
     "domain-level rhythm only."},
    {"Apple Mail access is blocked. Allow Velmora Local under Privacy & Security > Automation, then try again.",
     "Mail access is blocked. Make your local mail folders readable for your user account, then try again."},
    {"Tolva could not read correspondence metadata from Apple Mail. Open Mail once, then try again.",
     "Tolva could not read correspondence metadata from local mail folders. Keep your mail in a local Maildir or "
     "mbox folder (Thunderbird or Evolution), then try again."},
    // The profile's app lock card: the lock asks for the login password through PAM.
    {"Lock Tolva with Touch ID / device authentication", "Lock Tolva with your login password"},
    // The lock follows whether one of the program's windows is the active one; a desktop has no
    // foreground app.
    {"Optional. When enabled, Tolva hides and unloads private chats, people, wallets, images, and world-model context "
     "whenever the app leaves the foreground.",
     "Optional. When enabled, Tolva hides and unloads private chats, people, wallets, images, and world-model context "
     "whenever you switch away from its windows."},
    // The catalogs keep their data; the Models page shows these lines in Linux words.
    {"Mac-first 8K local reasoning test. Public download, no token, and more context than the 4K packs.",
     "Desktop-first 8K local reasoning test. Public download, no token, and more context than the 4K packs."},
    {"Try this on a 16 GB Mac when Private Tolva needs more local memory in the prompt. Keep Gemma or a smaller Qwen "
     "installed as the fallback.",
     "Try this on a computer with 16 GB RAM when Private Tolva needs more local memory in the prompt. Keep Gemma or a "
     "smaller Qwen installed as the fallback."},
    {"New public LiteRT packaging for Google's coding specialist. About 4.4 GB and Mac-only here.",
     "New public packaging for Google's coding specialist. About 4.4 GB and desktop-only here."},
    {"Google's new desktop-class Gemma 4. Public 6.1 GB LiteRT-LM download for roomy Apple silicon Macs.",
     "Google's new desktop-class Gemma 4. Public 6.1 GB download for roomy desktop computers."},
    {"Try this only on a Mac with at least 16 GB RAM and plenty of free storage. The current bundle supports text and "
     "audio; Velmora Local keeps image input off until the LiteRT release adds it.",
     "Try this only on a computer with at least 16 GB RAM and plenty of free storage. The current bundle supports "
     "text and audio; Velmora Local keeps image input off until the runtime adds it."},
    {"Good fallback if SD 2.1 gives your Mac trouble. Public Core ML package.",
     "Good fallback if SD 2.1 gives this computer trouble. Public diffusers package."},
    {"Best first image model. Public download, no account, built for Apple Core ML.",
     "Best first image model. Public download, no account, a diffusers package."},
    {"Older-school image style, but still a useful local Core ML option.",
     "Older-school image style, but still a useful local diffusers option."},
    {"On this Mac", "On this computer"},
    {"This is the local ceiling for this Mac and model.", "This is the local ceiling for this computer and model."},
    {"This is the local reply ceiling for this Mac and model.",
     "This is the local reply ceiling for this computer and model."},
    {"{} is capped on this Mac at {} context and {} reply tokens.",
     "{} is capped on this computer at {} context and {} reply tokens."},
    {"These limits follow the active model's real LiteRT input cap. A 4k model cannot be stretched into 16k until a "
     "larger-context model/runtime artifact is installed. Allowed performance modes: {}.",
     "These limits follow the active model's real runtime input cap. A 4k model cannot be stretched into 16k until a "
     "larger-context model/runtime artifact is installed. Allowed performance modes: {}."},
    {"This Mac has seen more failed than successful starts for {}. Use {}, then lower context before changing models.",
     "This computer has seen more failed than successful starts for {}. Use {}, then lower context before changing "
     "models."},
    {"Mac defaults can carry more context. Use Depth for richer continuity, Balanced if replies feel slow, and Safe "
     "only after a failed local start.",
     "Desktop defaults can carry more context. Use Depth for richer continuity, Balanced if replies feel slow, and "
     "Safe only after a failed local start."},
    {"{} is the recommended setup for {} on this Mac.", "{} is the recommended setup for {} on this computer."},
    {"{} is recommended here based on how {} has actually been running on this Mac.",
     "{} is recommended here based on how {} has actually been running on this computer."},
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
    {"Use it as an advanced Mac option for larger-context Private Tolva, then switch back to Gemma or Qwen if it fails "
     "to initialize.",
     "Use it as an advanced desktop option for larger-context Private Tolva, then switch back to Gemma or Qwen if it "
     "fails to initialize."},
    {"This is a recent LiteRT conversion of Google's CodeGemma instruction model and has not completed Velmora Local's "
     "Mac compatibility pass.",
     "This is a recent conversion of Google's CodeGemma instruction model and has not completed Velmora Local's "
     "compatibility pass on this computer."},
    {"The LiteRT Community publishes this bundle for macOS and Linux, but Velmora Local has not completed a full Tolva "
     "quality and stability pass on it yet.",
     "A public build of this model exists for desktop computers, but Velmora Local has not completed a full Tolva "
     "quality and stability pass on it yet."},
    {"The linked demo runs LFM2.5 230M through browser WebGPU kernels instead of a LiteRT-LM .litertlm bundle.",
     "The linked demo runs LFM2.5 230M through browser WebGPU kernels instead of a model file this app can run."},
    {"Track this for a high-memory Mac or PC runtime. This exact link is the 48.1 GB base model, so Tolva chat should "
     "eventually use Google's instruction-tuned sibling or a trusted quantized build instead.",
     "Track this for a high-memory desktop runtime. This exact link is the 48.1 GB base model, so Tolva chat should "
     "eventually use Google's instruction-tuned sibling or a trusted quantized build instead."},
    {"Google publishes this checkpoint as public Apache 2.0 Transformers safetensors, not as a LiteRT-LM bundle the "
     "current Apple app can install.",
     "Google publishes this checkpoint as public Apache 2.0 Transformers safetensors, not as a model file this app can "
     "install."},
    {"The Hugging Face repo you linked is a raw safetensors Transformers model, not a LiteRT .litertlm bundle. It "
     "belongs in the catalog, but it cannot download or boot here until someone publishes a LiteRT conversion.",
     "The Hugging Face repo you linked is a raw safetensors Transformers model, not a model file this app can run. It "
     "belongs in the catalog, but it cannot download or boot here until someone publishes a converted build."},
    {"Use the source link to track it, and switch to a LiteRT Gemma 4 build here until a .litertlm conversion exists.",
     "Use the source link to track it, and switch to another Gemma 4 build here until a converted build exists."},
    // A desktop is clicked, not tapped, and has no phone model or Wi-Fi to advise about: the
    // catalogs' and the Models page's phone advice in desktop words.
    {"Downloaded. Tap Use to switch chat to this model.", "Downloaded. Click Use to switch chat to this model."},
    {"Tap to use this image model.", "Click to use this image model."},
    {"Tap to download and install inside Velmora Local.", "Click to download and install inside Velmora Local."},
    {"Searches Downloads, Desktop, and Documents. It reads filenames and file details only\u2014nothing is opened "
     "until you tap Import.",
     "Searches Downloads, Desktop, and Documents. It reads filenames and file details only\u2014nothing is opened "
     "until you click Import."},
    {"Start here. It is a one-tap local image model that runs inside Velmora Local after download.",
     "Start here. It is a one-click local image model that runs inside Velmora Local after download."},
    {"Downloading {}. Keep Velmora Local open on Wi-Fi until it finishes.",
     "Downloading {}. Keep Velmora Local open until it finishes."},
    {"Downloads need internet and use your connection's data allowance. There is no in-app model purchase; download "
     "time depends on your connection, and the first reply also needs time to load. Keep Velmora Local open on Wi-Fi "
     "until the download finishes. If the app closes, start the download again.",
     "Downloads need internet and use your connection's data allowance. There is no in-app model purchase; download "
     "time depends on your connection, and the first reply also needs time to load. Keep Velmora Local open until "
     "the download finishes. If the app closes, start the download again."},
    {"Sharper larger experimental text model, but heavier for a 16e.",
     "Sharper larger experimental text model, but heavier on memory."},
    {"Use it as a stretch option on a 16e, not the default.",
     "Use it as a stretch option on a computer with less memory, not the default."},
    {"Newer no-account Qwen3 step up, but heavier and still experimental on iPhone.",
     "Newer no-account Qwen3 step up, but heavier and still experimental here."},
    {"Try this after Qwen3 0.6B or Qwen2.5 if you want stronger local reasoning and have enough storage. Start with "
     "Safe on 16e.",
     "Try this after Qwen3 0.6B or Qwen2.5 if you want stronger local reasoning and have enough storage. Start with "
     "Safe on a computer with 8 GB RAM or less."},
    {"Use it as an advanced no-account option, keep a smaller installed fallback, and start with Safe on 16e.",
     "Use it as an advanced no-account option, keep a smaller installed fallback, and start with Safe on a computer "
     "with 8 GB RAM or less."},
    {"Start on Safe on 16e or Balanced. Photo understanding is explicit, local, and review-before-save.",
     "Start on Safe or Balanced. Photo understanding is explicit, local, and review-before-save."},
    {"Treat it as experimental on iPhone and keep Gemma 3n E2B around as the safety fallback.",
     "Treat it as experimental and keep a second installed model around as the safety fallback."},
    {"Official Google Gemma for iPhone, but it needs Hugging Face login and model approval.",
     "Official Google Gemma, but it needs Hugging Face login and model approval."},
    {"Larger Gemma 4 build, but also not currently listed by Google for iPhone runtime support.",
     "Larger Gemma 4 build, but not yet validated with this computer's runtime."},
    {"Keep this for future runtime support, not for current iPhone testing.",
     "Keep this for future runtime support, not for everyday chat yet."},
    {"This build has not validated Gemma 4 E4B on the paired iPhone 16e, and it asks for more RAM than that phone "
     "has.",
     "This build has not validated Gemma 4 E4B with its runtime, and it asks for a lot of RAM."},
    {"Switch to one of the listed iPhone models if you want the local runtime to initialize.",
     "Switch to one of the recommended models if you want the local runtime to initialize."},
    {"An uncensored Gemma 4 E4B variant, but the public repo is not packaged for this iPhone runtime yet.",
     "An uncensored Gemma 4 E4B variant, but the public repo is not packaged for this runtime yet."},
    {"This checkpoint is currently published as a Hugging Face safetensors model rather than a LiteRT bundle, so the "
     "app cannot install or run it on iPhone yet.",
     "This checkpoint is currently published as a Hugging Face safetensors model rather than a packaged bundle, so "
     "the app cannot install or run it here yet."},
    {"Use this to sanity-check the fast 230M WebGPU path on iPhone Safari. It is not a native downloaded chat model "
     "in this app yet.",
     "Use this to sanity-check the fast 230M WebGPU path in a browser. It is not a native downloaded chat model in "
     "this app yet."},
    {"Open the demo to test it on iPhone; it will become a normal local chat option only after a native iOS bundle "
     "or bridge exists.",
     "Open the demo to test it in your browser; it will become a normal local chat option only after a native "
     "bundle or bridge exists."},
    {"LiteRT-LM supports Qwen broadly and a public LiteRT-LM bundle exists, but Google does not list this one in the "
     "current public iPhone allowlist.",
     "A public build of this Qwen model exists, but it has not been validated with this computer's runtime yet."},
    {"A public LiteRT-LM bundle exists for this Qwen2.5 checkpoint, but it is not part of Google's current public "
     "iPhone allowlist.",
     "A public build exists for this Qwen2.5 checkpoint, but it has not been validated with this computer's runtime "
     "yet."},
    {"The LiteRT-LM artifact is public, but Google does not currently advertise this reasoning checkpoint as an "
     "iPhone-listed model.",
     "The build is public, but this reasoning checkpoint has not been validated with this computer's runtime yet."},
    {"LiteRT-LM supports the Phi family broadly and a public LiteRT-LM artifact exists, but this checkpoint is not in "
     "Google's current public iPhone allowlist.",
     "A public build of this Phi checkpoint exists, but it has not been validated with this computer's runtime yet."},
    {"The public LiteRT-LM mixed INT4 bundle is optimized for on-device text generation and has phone-class Android "
     "benchmarks, but this build has not validated it on the paired iPhone 16e yet.",
     "The public mixed INT4 build is optimized for on-device text generation, but this build has not validated it "
     "on this computer yet."},
    {"The public LiteRT-LM bundle advertises an 8192-token KV cache and ships as a .litertlm file, but this app has "
     "not treated it as an iPhone-safe starter model.",
     "The public build advertises an 8192-token KV cache, but this app does not treat it as a safe starter model."},
    {"Google lists Gemma 4 E2B for LiteRT-LM across iOS and desktop; Velmora Local treats its Apple runtime path as "
     "experimental.",
     "Google lists Gemma 4 E2B for phones and desktops; Velmora Local treats its runtime path on this computer as "
     "experimental."},
    // The profile page's imports.
    {"Found on this Mac", "Found on this computer"},
    {"Discord history was removed from this Mac.", "Discord history was removed from this computer."},
    {"ChatGPT import stays on this Mac.", "ChatGPT import stays on this computer."},
    {"Need {}; this Mac has {} free.", "Need {}; this computer has {} free."},
    {"Need about {}; this Mac has {} free.", "Need about {}; this computer has {} free."},
    {"{} Open System Settings > General > Storage to free up about {}.",
     "{} Open your desktop's disk usage tool to free up about {}."},
    {"Open System Settings > General > Storage. Delete unused apps or big files, come back, then tap Refresh.",
     "Open your desktop's settings or disk usage tool. Delete unused apps or big files, come back, then click "
     "Refresh."},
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
    // People, Messages and the life context sources.
    {"Could not save that change on this Mac. Please try again.",
     "Could not save that change on this computer. Please try again."},
    // The person dossier and its sheets.
    {"{}/600 \u00b7 Saved on this Mac, never sent to Velmora.",
     "{}/600 \u00b7 Saved on this computer, never sent to Velmora."},
    {"Only on this Mac \u00b7 saved in your encrypted people collection",
     "Only on this computer \u00b7 saved in your encrypted people collection"},
    {"ON THIS MAC", "ON THIS COMPUTER"},
    {"Recent words, not a summary of your relationship. Only your sent messages appear. They stay temporary unless "
     "you tap Keep to save a copy on this Mac.",
     "Recent words, not a summary of your relationship. Only your sent messages appear. They stay temporary unless "
     "you click Keep to save a copy on this computer."},
    {"Private on this Mac. You send when ready.", "Private on this computer. You send when ready."},
    {"Private local sources stay on this Mac and use local models. Tolva links identities only when you confirm "
     "them, and every saved inference can be corrected or forgotten.",
     "Private local sources stay on this computer and use local models. Tolva links identities only when you "
     "confirm them, and every saved inference can be corrected or forgotten."},
    {"No local Messages conversations were found on this Mac.",
     "No local Messages conversations were found on this computer."},
    {"This name comes only from the user's own Tolva messages available on this Mac. It is not yet linked to "
     "Contacts or Messages and must not be treated as a verified identity.",
     "This name comes only from the user's own Tolva messages available on this computer. It is not yet linked to "
     "Contacts or Messages and must not be treated as a verified identity."},
    {"Names and sent-message patterns you reviewed on this Mac. Raw Messages text is not retained.",
     "Names and sent-message patterns you reviewed on this computer. Raw Messages text is not retained."},
    {"Web Rhythm needs Full Disk Access. If Velmora Local is missing, choose + and select the installed app from "
     "Applications. Only domains and aggregate timing are retained.",
     "Web Rhythm could not read your browser's history file. Check that your user can read the browser's profile "
     "folder, then try again. Only domains and aggregate timing are retained."},
    {"No readable Safari, Brave, Chrome, Edge, Arc, or Firefox history was found on this Mac.",
     "No readable Brave, Chrome, Chromium, Edge, or Firefox history was found on this computer."},
    {"Contacts is blocked. macOS only lists an app after its native prompt; if Velmora Local is missing there, its "
     "Contacts decision needs a one-app reset before Connect can prompt again.",
     "Contacts is blocked. Velmora Local could not read the vCard files in your contacts folder; check that "
     "folder's permissions before trying Connect again."},
    {"Photos is blocked. If Velmora Local is missing from Photos settings, reset only its Photos decision before "
     "trying Connect again.",
     "Photos is blocked. Velmora Local could not read your pictures folder; check that folder's permissions before "
     "trying Connect again."},
    {"{} is blocked in System Settings. You can allow it under Privacy & Security, then try again.",
     "{} is blocked. Check that your user can read its files, then try again."},
    {"Velmora Local needs Full Disk Access before it can read your Messages library. Nothing is copied or uploaded.",
     "Velmora Local needs read access to this Messages database before it can read your Messages library. Nothing "
     "is copied or uploaded."},
    // The companion names the file it tried under these sentences: the usual path or a chosen copy.
    {"Messages could not be opened on this Mac. Open Messages once, then try again.",
     "The Messages database could not be opened. Choose a copy of chat.db from the Mac's Messages folder, then try "
     "again."},
    {"Messages could not be read with this version of macOS.",
     "Messages could not be read from this version of the Messages database."},
    {"Contacts access is off. You can enable Velmora Local in System Settings to show names and photos.",
     "Contacts access is off. Let Velmora Local read your contacts folder to show names and photos."},
    {"This version of macOS returned an unknown Contacts permission state.",
     "Your contacts folder returned an unknown permission state."},
    // The Messages companion screen: the database is a copy from a Mac, in a file the user chose.
    {"Connect this Mac", "Connect a Messages database"},
    {"Open Full Disk Access", "Choose Messages database\u2026"},
    {"Pattern extraction uses your sent messages only and runs on this Mac.",
     "Pattern extraction uses your sent messages only and runs on this computer."},
    {"Find patterns on this Mac", "Find patterns on this computer"},
    {"Native Photos picker \u2022 references stay protected on this Mac",
     "Pictures folder picker \u2022 references stay protected on this computer"},
    {"Looking at one photo on this Mac\u2026", "Looking at one photo on this computer\u2026"},
    {"Open Contacts Settings", "Open contacts folder"},
    // The Wallet page.
    {"Download a generic offer catalog, then let Tolva look for a fit entirely on this Mac. The catalog never "
     "receives your traits, messages, people, or local evidence.",
     "Download a generic offer catalog, then let Tolva look for a fit entirely on this computer. The catalog never "
     "receives your traits, messages, people, or local evidence."},
    {"THIS MAC", "THIS COMPUTER"},
    {"Looked at transiently on this Mac: ", "Looked at transiently on this computer: "},
    {"What left this Mac", "What left this computer"},
    {"Names and public addresses are protected by this Mac and kept separate for each signed-in owner.",
     "Names and public addresses are protected by this computer and kept separate for each signed-in owner."},
    // The chat: the runtime here is the program's own, not the phone's list of supported models.
    {"{} is not currently listed in Google's public iPhone runtime support. Switch to {}, {}, {}.",
     "{} cannot run with this computer's runtime. Switch to {}, {}, {}."},
    {"Your Velmora profile is loaded. {} Download an iPhone-supported model to let Tolva start a fresh private "
     "conversation on-device.",
     "Your Velmora profile is loaded. {} Download a model this computer can run to let Tolva start a fresh private "
     "conversation on-device."},
    {"Official iPhone model", "Officially listed model"},
    {"Local image generation is available in the Mac app first.",
     "Local image generation is not available in this build."},
    // Sign-in: the code is resent with a click.
    {"Velmora accepted the code, but this build could not finish reading the sign-in response. I hid the raw account "
     "data. Tap Resend code and try the newest code.",
     "Velmora accepted the code, but this build could not finish reading the sign-in response. I hid the raw account "
     "data. Click Resend code and try the newest code."},
    {"That code expired or was invalid. Enter the newest code, or tap Resend code.",
     "That code expired or was invalid. Enter the newest code, or click Resend code."},
    // Keys and tokens live in the desktop's keyring (the Secret Service).
    {"Tolva could not read or update your saved Velmora sign-in in Keychain. Sign in again, or restart the app and "
     "try once more. Keychain status: {}.",
     "Tolva could not read or update your saved Velmora sign-in in your system keyring. Sign in again, or restart the "
     "app and try once more. Keyring status: {}."},
    {"Tolva could not read or update the saved Hugging Face token in Keychain. Restart the app and try again. "
     "Keychain status: {}.",
     "Tolva could not read or update the saved Hugging Face token in your system keyring. Restart the app and try "
     "again. Keyring status: {}."},
    {"Tolva could not unlock private local data. Keychain status: {} ({}).",
     "Tolva could not unlock private local data. Keyring status: {} ({})."},
    {"Unknown Keychain error", "Unknown keyring error"},
    // Mail is read from local mail folders; pictures from the pictures folder, never a cloud.
    {"Apple Mail is connected locally; no recent named correspondence was available.",
     "Mail is connected locally; no recent named correspondence was available."},
    {"That photo is still in iCloud. Open it in Photos so it downloads to this Mac, then try again.",
     "That photo is not on this computer yet. Let it finish copying into your Pictures folder, then try again."},
    // Image models: the pipeline here reads a diffusers folder, not Core ML files.
    {"The image model package did not contain the Core ML files Velmora Local needs.",
     "The image model package did not contain the model files Velmora Local needs."},
});

constexpr std::string_view kMark = "{}";

}  // namespace

std::span<const LinuxWordingEntry> linuxWordingTable() { return kTable; }

std::string linuxWording(std::string_view sentence) {
    static const auto lookup = [] {
        std::unordered_map<std::string_view, std::string_view> map;
        for (const auto& entry : kTable) map.emplace(entry.from, entry.to);
        return map;
    }();
    const auto found = lookup.find(sentence);
    return std::string(found == lookup.end() ? sentence : found->second);
}

std::string linuxWording(std::string_view sentenceTemplate, std::initializer_list<std::string_view> values) {
    const std::string wording = linuxWording(sentenceTemplate);
    std::string out;
    std::size_t from = 0;
    auto value = values.begin();
    for (auto mark = wording.find(kMark); mark != std::string::npos; mark = wording.find(kMark, from)) {
        out.append(wording, from, mark - from);
        if (value != values.end()) out += *value++;
        from = mark + kMark.size();
    }
    out.append(wording, from);
    return out;
}

}  // namespace velmora::platform
